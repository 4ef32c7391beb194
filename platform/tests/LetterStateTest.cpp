// Letters kept across program starts: recorded mount tables replayed in order, the state file on
// disk, and real volumes mounted and unmounted.
#include "platform/posix/LetterState.h"
#include "ScratchVolume.h"
#include "platform/posix/MountDriveTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads a recorded mount table from the folder named by ORVALIN_MOUNT_TABLES; a missing file reads
// as an empty string, which the test asserts against.
std::string recorded(const std::string& file) {
    std::ifstream in(std::string(ORVALIN_MOUNT_TABLES) + "/" + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps every line that does not contain part, each ending in a newline; used to take the optical
// disc out of a recording by dropping its /dev/sr0 line.
std::string withoutLinesHolding(std::string text, const std::string& part) {
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(part) == std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept;
}

// Builds one mount-table line for a vfat stick: mount id, parent id 28, the device's major:minor
// numbers, and a mount point named after the label.
std::string stickLine(int id, const std::string& device, const std::string& source,
                      const std::string& label) {
    return std::to_string(id) + " 28 " + device + " / /media/anna/" + label +
           " rw,nosuid,nodev,relatime shared:600 - vfat " + source + " rw\n";
}

// UUIDs returned for these device sources; any other source gets none, so its identity falls back
// to its mount path with size 0.
const std::map<std::string, std::string> Uuids{{"/dev/nvme0n1p3", "home-uuid"},
                                               {"/dev/sr0", "2024-02-10-11-03-59-00"},
                                               {"/dev/sdb1", "1A2B-3C4D"},
                                               {"/dev/sdc1", "5E6F-7A8B"},
                                               {"/dev/sdd1", "9C0D-1E2F"}};

// One program start: the state file's text in, the drives as "E: at /path" lines out.
std::vector<std::string> start(const std::string& mountInfo, std::string& stateFile) {
    // letters reads the book from stateFile, assigns at time 0, and writes the book back into
    // stateFile. That is how each call to start sees what the one before it remembered.
    MountLookups lookups;
    lookups.volumeIdentity = [](const std::string& source, const std::string& mountPath) {
        const auto uuid = Uuids.find(source);
        return volumeIdentity(uuid == Uuids.end() ? "" : uuid->second, "", 0, mountPath);
    };
    lookups.letters = [&stateFile](const std::vector<std::string>& identities) {
        LetterBook book(parseLetterBook(stateFile));
        const std::vector<char> letters = book.assign(identities, 0);
        stateFile = letterBookText(book.remembered());
        return letters;
    };
    std::vector<std::string> lines;
    // Building the table is what calls both lookups; the letters come back in drive order.
    const DriveTable table = driveTableFromMountInfo(mountInfo, lookups);
    for (const Drive& drive : table.drives()) {
        // std::string{drive.letter} turns the single char into a one-character string.
        lines.push_back(std::string{drive.letter} + ": at " + drive.mountPath);
    }
    return lines;
}

// The desktop of the recording, its DVD and STICK in, as sticks come and go.
TEST(LetterReplayOfMountTablesTest, KeepsEachSticksLetterWhateverElseComesAndGoes) {
    const std::string desktop = recorded("debian-desktop.mountinfo");
    ASSERT_FALSE(desktop.empty());
    const std::string extStick = stickLine(1100, "8:33", "/dev/sdc1", "EXTSTICK");
    const std::string exfat = stickLine(1101, "8:49", "/dev/sdd1", "EXFAT");
    const std::string discOut = withoutLinesHolding(desktop, "/dev/sr0");
    std::string state;

    // With no state yet, letters follow mount-table order from C.
    EXPECT_THAT(start(desktop, state),
                testing::ElementsAre("C: at /", "D: at /home",
                                     "E: at /media/anna/Debian 12.5.0 amd64 n",
                                     "F: at /media/anna/STICK"));
    // The new stick takes the next letter no volume has held, G.
    EXPECT_THAT(start(desktop + extStick, state), testing::Contains("G: at /media/anna/EXTSTICK"));
    // The disc is ejected: mount-table order would move STICK to E: and EXTSTICK to F:.
    EXPECT_THAT(start(discOut + extStick, state),
                testing::ElementsAre("C: at /", "D: at /home", "F: at /media/anna/STICK",
                                     "G: at /media/anna/EXTSTICK"));
    // E: still belongs to the disc, so a new stick does not take it.
    EXPECT_THAT(start(discOut + extStick + exfat, state),
                testing::Contains("H: at /media/anna/EXFAT"));
    // The disc returns to E and EXFAT keeps H, although mount-table order would put it right after
    // STICK.
    EXPECT_THAT(start(desktop + exfat, state),
                testing::ElementsAre("C: at /", "D: at /home",
                                     "E: at /media/anna/Debian 12.5.0 amd64 n",
                                     "F: at /media/anna/STICK", "H: at /media/anna/EXFAT"));

    // With no usable state, letters again follow mount-table order, so all three ways of losing
    // the state must give the same result.
    const std::vector<std::string> fresh{"C: at /", "D: at /home", "E: at /media/anna/STICK",
                                         "F: at /media/anna/EXTSTICK", "G: at /media/anna/EXFAT"};
    std::string lost;
    EXPECT_THAT(start(discOut + extStick + exfat, lost), testing::ElementsAreArray(fresh));
    // Cut short mid-line, as a full disk leaves a file, or overwritten by something else.
    std::string cut = state.substr(0, state.find('\n', state.size() / 2) - 1);
    EXPECT_THAT(start(discOut + extStick + exfat, cut), testing::ElementsAreArray(fresh));
    // The length is passed so the leading NUL is kept in the string instead of ending it.
    std::string garbage("\0\xff\x13 not letters\n", 17);
    EXPECT_THAT(start(discOut + extStick + exfat, garbage), testing::ElementsAreArray(fresh));
}

// Each test gets a folder named after the process id, cleared before use and removed afterwards.
class LetterStateFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("orvalin-letters-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(LetterStateFileTest, IsMadeWithItsFoldersAndReplacedWholeWithNothingLeftBeside) {
    const std::string path = (folder_ / "state" / "orvalin" / "letters").string();
    // A file that does not exist reads as an empty book.
    EXPECT_TRUE(readLetterState(path).empty());
    ASSERT_TRUE(writeLetterState(path, {{"uuid 1", 'E', 5}}));
    // The second write must replace the first whole, so only its two entries read back, in the
    // order written.
    ASSERT_TRUE(writeLetterState(path, {{"uuid 2", 'D', 6}, {"uuid 1", 'E', 6}}));
    const std::vector<RememberedLetter> back = readLetterState(path);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].identity, "uuid 2");
    // Exactly one entry is left in the folder: the state file, with nothing else written beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "state" / "orvalin"),
                            fs::directory_iterator()),
              1);
}

TEST_F(LetterStateFileTest, CannotBeWrittenWhereItsFolderCannotBeMade) {
    // A file where the folder should be stops root as well as any user.
    std::ofstream(folder_ / "orvalin") << "x";
    // The write creates missing folders, but cannot when a plain file already takes the folder's
    // name.
    EXPECT_FALSE(writeLetterState((folder_ / "orvalin" / "letters").string(), {{"u", 'D', 1}}));
}

// Sets an environment variable for the length of a test.
class ScopedEnvironment {
public:
    // name_ keeps the caller's pointer, so the name must outlive the object; a string literal
    // does.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Puts back the old value, or removes the variable if there was none before.
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(LetterStateFileTest, IsKeptInTheUsersStateFolder) {
    const ScopedEnvironment state("XDG_STATE_HOME", folder_.string());
    // The path is the orvalin/letters file under XDG_STATE_HOME.
    EXPECT_EQ(letterStatePath(), (folder_ / "orvalin" / "letters").string());
    // Reading the system's drives writes the state file, and lettersKept reports that it could.
    EXPECT_TRUE(DriveTable::readSystem().lettersKept());
    EXPECT_TRUE(fs::exists(folder_ / "orvalin" / "letters"));
}

TEST_F(LetterStateFileTest, LettersFollowTheMountTableWhereTheStateCannotBeWritten) {
    // The file named orvalin blocks the state folder, so readSystem cannot keep letters and falls
    // back to mount-table order.
    std::ofstream(folder_ / "orvalin") << "x";
    const ScopedEnvironment state("XDG_STATE_HOME", folder_.string());
    EXPECT_FALSE(DriveTable::readSystem().lettersKept());
}

// Two real volumes: the second keeps its letter when the first is unmounted.
TEST_F(LetterStateFileTest, AVolumeKeepsItsLetterWhenAnotherIsUnmounted) {
    const ScopedEnvironment state("XDG_STATE_HOME", folder_.string());
    std::string whyNot;
    auto first = ScratchVolume::mount({}, whyNot);
    // The second mount is tried only if the first worked; if either fails, whyNot explains why the
    // test is skipped.
    auto second = first ? ScratchVolume::mount({}, whyNot) : nullptr;
    if (!second) {
        GTEST_SKIP() << "tmpfs volumes: " << whyNot;
    }
    const std::string secondPath = second->mountPath();
    const DriveTable before = DriveTable::readSystem();
    ASSERT_NE(before.findByMountPath(secondPath), nullptr);
    // The letter is copied before the first volume goes, because later it is compared with a table
    // read afresh.
    const char letter = before.findByMountPath(secondPath)->letter;
    // Dropping the first volume unmounts it, so the next reading sees only the second.
    first.reset();
    const DriveTable after = DriveTable::readSystem();
    ASSERT_NE(after.findByMountPath(secondPath), nullptr);
    EXPECT_EQ(after.findByMountPath(secondPath)->letter, letter);
}

} // namespace
