#pragma once

#include "RunSettings.h"

#include <cstddef>
#include <cstdint>

// Content that belongs to one 512-byte sector of one run and to nothing else, so that a sector read
// back tells whether it kept its data, lost a few bits, holds another sector's data or holds none.
// A sector starts with a header (magic, run, file, sector) followed by a stream seeded by all
// three.

// A sector's place in a run: the test file's index (0 for the first) and the sector in that file.
struct SectorPlace {
    std::uint32_t file = 0;
    std::uint64_t sector = 0;
    friend bool operator==(const SectorPlace&, const SectorPlace&) = default;
};

enum class SectorState {
    Good,        // exactly the content written there
    Changed,     // its own content with at most MaxFlippedBits bits flipped
    Overwritten, // another sector's content of this run, with at most MaxFlippedBits flipped
    Corrupted,   // no content of this run: lost
};

struct SectorCheck {
    SectorState state = SectorState::Good;
    SectorPlace holds;   // whose content the sector holds (Good, Changed, Overwritten)
    int flippedBits = 0; // against that content
};

constexpr int MaxFlippedBits = 7;

// Fills count consecutive sectors starting at first (same file) with their content; out must hold
// count * BlockBytes bytes.
void fillSectors(std::uint8_t* out, std::size_t count, std::uint64_t runId, SectorPlace first);

// Classifies one sector read back from where the content of expected was written.
SectorCheck checkSector(const std::uint8_t* sector, std::uint64_t runId, SectorPlace expected);

// True when count sectors starting at first all hold exactly their content: the fast path.
bool sectorsIntact(const std::uint8_t* data, std::size_t count, std::uint64_t runId,
                   SectorPlace first);

// The same content as fillSectors and the same answer as sectorsIntact, several times faster on
// long runs of sectors: four sectors' streams are worked on at once, so the processor never waits
// on one multiply after another.
void fillManySectors(std::uint8_t* out, std::size_t count, std::uint64_t runId, SectorPlace first);
bool manySectorsIntact(const std::uint8_t* data, std::size_t count, std::uint64_t runId,
                       SectorPlace first);
