/*
 * Gives drive letters D to Z, then A and B, to volumes by identity, and remembers each letter with
 * when its volume was last seen, so that the same volume gets the same letter again. assign keeps
 * remembered letters first, then hands out free ones, then reuses the letter of the least recently
 * seen absent volume. letterBookText and parseLetterBook write and read that memory as a header
 * line followed by one tab-separated line per entry.
 */
#include "LetterBook.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace {

// The letters after C: in the order they are given out.
constexpr std::string_view OtherLetters = "DEFGHIJKLMNOPQRSTUVWXYZAB";

constexpr std::string_view FileHeader = "orvalin letters 1";

// Identities are labels and paths: a tab or line break in one must not break the file.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The inverse of escaped, appending to out; a backslash at the end or before any other character
// rejects the text.
bool unescape(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            return false;
        }
    }
    return true;
}

// "E<tab>lastSeen<tab>identity"
bool parseLine(std::string_view line, RememberedLetter& entry) {
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    // The letter must be the only character before the first tab and one of OtherLetters; a
    // missing second tab rejects the line.
    if (first != 1 || second == std::string_view::npos ||
        OtherLetters.find(line[0]) == std::string_view::npos) {
        return false;
    }
    entry.letter = line[0];
    const std::string_view seen = line.substr(first + 1, second - first - 1);
    const auto [end, error] =
        std::from_chars(seen.data(), seen.data() + seen.size(), entry.lastSeen);
    // The whole field must be a number, and the identity must unescape and not be empty.
    return error == std::errc() && end == seen.data() + seen.size() &&
           unescape(line.substr(second + 1), entry.identity) && !entry.identity.empty();
}

// Two volumes alike (a cloned stick, two unlabelled RAM disks of one size) each need a letter:
// the later ones in mount-table order are told apart by their place among their like.
std::vector<std::string> distinct(const std::vector<std::string>& identities) {
    std::vector<std::string> out;
    for (auto identity = identities.begin(); identity != identities.end(); ++identity) {
        // Counts only earlier equal identities: a, b, a, a become a, b, "a #2", "a #3".
        const auto alike = std::count(identities.begin(), identity, *identity);
        out.push_back(alike == 0 ? *identity : *identity + " #" + std::to_string(alike + 1));
    }
    return out;
}

} // namespace

LetterBook::LetterBook(std::vector<RememberedLetter> remembered)
    : remembered_(std::move(remembered)) {}

std::vector<char> LetterBook::assign(const std::vector<std::string>& volumes, std::int64_t now) {
    const std::vector<std::string> identities = distinct(volumes);
    std::vector<char> letters(identities.size(), '\0');
    // Volumes that hold a letter keep it before any new volume is given one.
    for (std::size_t i = 0; i < identities.size(); ++i) {
        if (RememberedLetter* entry = entryOf(identities[i])) {
            entry->lastSeen = now;
            letters[i] = entry->letter;
        }
    }
    for (std::size_t i = 0; i < identities.size(); ++i) {
        if (letters[i] != '\0') {
            continue;
        }
        char letter = freeLetter();
        // Every letter is held: the letter of the least recently seen volume that is not present
        // now is reused.
        if (letter == '\0') {
            letter = letterOfLeastRecent(identities);
        }
        // When every holder is present, the volume is left without a letter ('\0').
        if (letter != '\0') {
            remembered_.push_back({identities[i], letter, now});
            letters[i] = letter;
        }
    }
    return letters;
}

RememberedLetter* LetterBook::entryOf(const std::string& identity) {
    const auto entry =
        std::find_if(remembered_.begin(), remembered_.end(),
                     [&identity](const RememberedLetter& e) { return e.identity == identity; });
    return entry == remembered_.end() ? nullptr : &*entry;
}

char LetterBook::freeLetter() const {
    for (const char letter : OtherLetters) {
        // A letter is free only when no entry holds it, whether its volume is present or not.
        if (std::none_of(remembered_.begin(), remembered_.end(),
                         [letter](const RememberedLetter& e) { return e.letter == letter; })) {
            return letter;
        }
    }
    return '\0';
}

char LetterBook::letterOfLeastRecent(const std::vector<std::string>& present) {
    auto oldest = remembered_.end();
    for (auto entry = remembered_.begin(); entry != remembered_.end(); ++entry) {
        const bool absent =
            std::find(present.begin(), present.end(), entry->identity) == present.end();
        // Strict less-than keeps the first of equal times.
        if (absent && (oldest == remembered_.end() || entry->lastSeen < oldest->lastSeen)) {
            oldest = entry;
        }
    }
    if (oldest == remembered_.end()) {
        return '\0';
    }
    const char letter = oldest->letter;
    // The entry is dropped, so its volume gets a new letter if it comes back.
    remembered_.erase(oldest);
    return letter;
}

std::string volumeIdentity(const std::string& uuid, const std::string& label,
                           std::int64_t sizeBytes, const std::string& mountPath) {
    // A UUID alone names a volume; without one, the label or else the mount path is joined with
    // the size, as in "label STICK size 8000".
    if (!uuid.empty()) {
        return "uuid " + uuid;
    }
    const std::string size = " size " + std::to_string(sizeBytes);
    return label.empty() ? "path " + mountPath + size : "label " + label + size;
}

std::vector<char> lettersInMountOrder(std::size_t volumes) {
    std::vector<char> letters(volumes, '\0');
    // Volumes past the last letter get '\0'.
    for (std::size_t i = 0; i < volumes && i < OtherLetters.size(); ++i) {
        letters[i] = OtherLetters[i];
    }
    return letters;
}

std::string letterBookText(const std::vector<RememberedLetter>& remembered) {
    std::string text = std::string(FileHeader) + "\n";
    for (const RememberedLetter& entry : remembered) {
        text += std::string{entry.letter} + "\t" + std::to_string(entry.lastSeen) + "\t" +
                escaped(entry.identity) + "\n";
    }
    return text;
}

std::vector<RememberedLetter> parseLetterBook(std::string_view text) {
    // A missing header or final line break rejects the whole file, as does any bad line, repeated
    // letter or repeated identity below: the result is then empty.
    if (!text.starts_with(std::string(FileHeader) + "\n") || !text.ends_with('\n')) {
        return {};
    }
    text.remove_prefix(FileHeader.size() + 1);
    std::vector<RememberedLetter> remembered;
    std::set<char> letters;
    std::set<std::string> identities;
    while (!text.empty()) {
        // The remaining text always ends in a line break, so end is never npos here.
        const std::size_t end = text.find('\n');
        RememberedLetter entry;
        if (!parseLine(text.substr(0, end), entry) || !letters.insert(entry.letter).second ||
            !identities.insert(entry.identity).second) {
            return {};
        }
        remembered.push_back(std::move(entry));
        text.remove_prefix(end + 1);
    }
    return remembered;
}
