#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A letter a volume was given, and when it was last present (seconds since the epoch).
struct RememberedLetter {
    std::string identity;
    char letter = '\0';
    std::int64_t lastSeen = 0;
};

// The letters of the volumes other than "/", kept per volume as Windows keeps them: a volume
// keeps the letter it was first given whatever else comes and goes; a new one takes the lowest
// letter no volume holds, D: to Z:, then A: and B:; when every letter is held, the letter of
// the volume least recently seen passes to it.
class LetterBook {
public:
    LetterBook() = default;
    explicit LetterBook(std::vector<RememberedLetter> remembered);

    // The letters of the volumes present now, their identities in mount-table order; '\0' for a
    // volume left without one (more volumes present than letters). Remembers them as seen at now.
    std::vector<char> assign(const std::vector<std::string>& volumes, std::int64_t now);

    const std::vector<RememberedLetter>& remembered() const { return remembered_; }

private:
    RememberedLetter* entryOf(const std::string& identity);
    char freeLetter() const;
    char letterOfLeastRecent(const std::vector<std::string>& present);

    std::vector<RememberedLetter> remembered_;
};

// What a volume's letter stays with: its file system's UUID, else its label and size; a volume
// with neither (a RAM disk, a network share) has its mount path stand in for the label.
std::string volumeIdentity(const std::string& uuid, const std::string& label,
                           std::int64_t sizeBytes, const std::string& mountPath);

// The letters the volumes take without a book: mount-table order, D: to Z:, then A: and B:.
std::vector<char> lettersInMountOrder(std::size_t volumes);

// The book as the text of its state file, and back. Text that is not a whole, sound book gives
// an empty one: a fresh start, never an error.
std::string letterBookText(const std::vector<RememberedLetter>& remembered);
std::vector<RememberedLetter> parseLetterBook(std::string_view text);
