/*
 * Tests LetterBook, which hands drive letters to volume identities and remembers them, together
 * with its text form and volumeIdentity. Each replay is a series of readings, each one a fresh
 * program start. The book is rebuilt from text with parseLetterBook, asked to assign letters at an
 * increasing time, and turned back into text with letterBookText for the next reading. Malformed
 * files must give an empty book, and volumeIdentity must pick its identity by a fixed order of
 * preference.
 */
#include "platform/posix/LetterBook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One reading of the drives: the volumes present in mount-table order and the letters they
// should get ('-' for none).
struct Reading {
    // Volume identities, in the order the mount table lists them.
    std::vector<std::string> volumes;
    // One character per volume, in the same order.
    std::string letters;
};

struct Replay {
    const char* name;
    std::vector<Reading> readings;
};

// Lets gtest print a case by its description instead of dumping its bytes.
void PrintTo(const Replay& replay, std::ostream* out) {
    *out << replay.name;
}

// A '\0' from assign means the volume got no letter; it is written as '-' so results compare with
// strings such as "DEF".
std::string lettersText(const std::vector<char>& letters) {
    std::string text;
    for (const char letter : letters) {
        text += letter == '\0' ? '-' : letter;
    }
    return text;
}

// Volumes "v0", "v1", ... as many as asked, from first.
std::vector<std::string> volumes(int first, int count) {
    std::vector<std::string> names;
    for (int i = first; i < first + count; ++i) {
        names.push_back("v" + std::to_string(i));
    }
    return names;
}

class LetterReplayTest : public testing::TestWithParam<Replay> {};

// Each reading is another program start: the book passes from one to the next as its file's text.
TEST_P(LetterReplayTest, GivesEachVolumeItsOwnLetter) {
    std::string file;
    // Each reading gets the next time, 1001, 1002 and so on, so "least recently seen" has a clear
    // order; the time minus 1000 is the reading's number in the message.
    std::int64_t now = 1000;
    for (const Reading& reading : GetParam().readings) {
        // Built only from the text, so nothing except what the file holds carries from one start
        // to the next.
        LetterBook book(parseLetterBook(file));
        EXPECT_EQ(lettersText(book.assign(reading.volumes, ++now)), reading.letters)
            << "at reading " << now - 1000;
        file = letterBookText(book.remembered());
    }
}

// The 25 letters that can be handed out, in the order they are given: D through Z, then A and B; C
// is not among them.
const std::string AllLetters = "DEFGHIJKLMNOPQRSTUVWXYZAB";

// In the all-letters case, v0 to v24 take D to B; v0 then goes away, comes back alone to D, and
// goes away again. When v25 arrives no letter is free, and v1, last seen at reading 2, is the
// least recently seen, so its E passes on. Of the 27 volumes in the last case, the two beyond the
// 25 letters get none.
INSTANTIATE_TEST_SUITE_P(
    Readings, LetterReplayTest,
    testing::Values(
        Replay{"a stick leaves: the others keep theirs, a new one takes a letter never held",
               {{{"a", "b", "c"}, "DEF"}, {{"a", "c"}, "DF"}, {{"a", "c", "x"}, "DFG"}}},
        Replay{"a stick comes back to its letter, wherever it is in the mount table",
               {{{"a", "b"}, "DE"}, {{"b"}, "E"}, {{"b", "x"}, "EF"}, {{"b", "x", "a"}, "EFD"}}},
        Replay{"two alike volumes are told apart and keep their letters",
               {{{"a", "a"}, "DE"}, {{"a", "a", "b"}, "DEF"}}},
        Replay{"all letters held: the least recently seen one passes on",
               {{volumes(0, 25), AllLetters},
                {volumes(1, 24), AllLetters.substr(1, 24)},
                {volumes(0, 1), "D"},
                {volumes(2, 23), AllLetters.substr(2, 23)},
                {volumes(25, 1), "E"}}},
        Replay{"more volumes than letters: the last ones get none",
               {{volumes(0, 27), AllLetters + "--"}}}),
    [](const testing::TestParamInfo<Replay>& replay) {
        // Descriptions hold spaces, which gtest does not allow in test names, so cases are named
        // by their index.
        return "Case" + std::to_string(replay.index);
    });

TEST(LetterBookFileTest, GivesTheBookBackWithLabelsOfAnyCharacters) {
    // The first identity holds a tab, a backslash followed by n, and a real newline, all of which
    // must survive the round trip; a negative lastSeen must survive too.
    const std::vector<RememberedLetter> remembered{{"label A\tB\\n\nC size 8", 'E', 17},
                                                   {"uuid 1234-ABCD", 'D', -3}};
    const std::vector<RememberedLetter> back = parseLetterBook(letterBookText(remembered));
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].identity, remembered[i].identity);
        EXPECT_EQ(back[i].letter, remembered[i].letter);
        EXPECT_EQ(back[i].lastSeen, remembered[i].lastSeen);
    }
}

class BrokenLetterFileTest : public testing::TestWithParam<const char*> {};

TEST_P(BrokenLetterFileTest, IsAFreshStart) {
    EXPECT_TRUE(parseLetterBook(GetParam()).empty()) << GetParam();
}

// The whole file is dropped when any line is at fault. The faults are: no text, no "orvalin
// letters 1" first line, a last line without its newline, version 2, the letter C, a time that is
// not a number, an empty identity, a letter held twice, an identity held twice, an unknown escape,
// and a two-character letter.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenLetterFileTest,
    testing::Values("", "garbage", "orvalin letters 1\nE\t5\tuuid 1", // cut short
                    "orvalin letters 2\nE\t5\tuuid 1\n", "orvalin letters 1\nC\t5\tuuid 1\n",
                    "orvalin letters 1\nE\tfive\tuuid 1\n", "orvalin letters 1\nE\t5\t\n",
                    "orvalin letters 1\nE\t5\tuuid 1\nE\t6\tuuid 2\n",
                    "orvalin letters 1\nE\t5\tuuid 1\nF\t6\tuuid 1\n",
                    "orvalin letters 1\nE\t5\tuuid \\q\n", "orvalin letters 1\nEE\t5\tuuid 1\n"));

// The size goes into the label form, so two sticks with the same label but different sizes get
// different identities.
TEST(VolumeIdentityTest, IsTheUuidElseTheLabelAndSizeElseThePathAndSize) {
    EXPECT_EQ(volumeIdentity("1234-ABCD", "STICK", 100, "/media/a/STICK"), "uuid 1234-ABCD");
    EXPECT_EQ(volumeIdentity("", "STICK", 100, "/media/a/STICK"), "label STICK size 100");
    EXPECT_NE(volumeIdentity("", "STICK", 100, "/m"), volumeIdentity("", "STICK", 200, "/m"));
    EXPECT_EQ(volumeIdentity("", "", 100, "/mnt/ram"), "path /mnt/ram size 100");
}

} // namespace
