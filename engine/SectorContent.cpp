/*
 * Builds and checks the content of 512-byte test blocks. Each block starts with four header words
 * (the fixed marker, the run id, the file number and the block number), and the rest comes from a
 * generator seeded by those values, so a block's expected content can be rebuilt from its place
 * alone. fillSectors and sectorsIntact work one block at a time. fillManySectors and
 * manySectorsIntact interleave four blocks' generators and pass any remainder to the single-block
 * versions, giving the same bytes. checkSector classifies a bad block by its flipped bits, against
 * its own place and against the place its header names.
 */
#include "SectorContent.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint64_t Magic = 0x4f7276616c696e31ULL; // "Orvalin1"
constexpr std::size_t Words = BlockBytes / 8;
constexpr std::size_t HeaderWords = 4;

// Combines the run id, the file shifted up 40 bits and the sector into one value, then scrambles
// it with shifts and multiplications so that neighbouring places start unrelated streams.
std::uint64_t seedOf(std::uint64_t runId, SectorPlace place) {
    std::uint64_t z = runId ^ (std::uint64_t{place.file} << 40) ^ place.sector;
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// One multiply-add per word keeps generating and checking well ahead of any drive.
std::uint64_t nextWord(std::uint64_t& state) {
    // Advances the state modulo 2^64 and returns it with its high bits folded into the low ones,
    // whose own period in such a generator is short.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state ^ (state >> 29);
}

// The same run id and place always give the same 64 words. Words go through memcpy in the host's
// byte order, and loadWord reads them back the same way.
void fillOne(std::uint64_t* words, std::uint64_t runId, SectorPlace place) {
    words[0] = Magic;
    words[1] = runId;
    words[2] = place.file;
    words[3] = place.sector;
    std::uint64_t state = seedOf(runId, place);
    for (std::size_t i = HeaderWords; i < Words; ++i)
        words[i] = nextWord(state);
}

std::uint64_t loadWord(const std::uint8_t* data, std::size_t i) {
    std::uint64_t word;
    std::memcpy(&word, data + i * 8, 8);
    return word;
}

// The header is compared first, so a block from another place fails without generating its stream.
// Body differences are ORed together and tested once, with no early exit.
bool intactOne(const std::uint8_t* data, std::uint64_t runId, SectorPlace place) {
    if (loadWord(data, 0) != Magic || loadWord(data, 1) != runId ||
        loadWord(data, 2) != place.file || loadWord(data, 3) != place.sector)
        return false;
    std::uint64_t state = seedOf(runId, place);
    std::uint64_t diff = 0;
    for (std::size_t i = HeaderWords; i < Words; ++i)
        diff |= loadWord(data, i) ^ nextWord(state);
    return diff == 0;
}

// Counts every bit that differs from the expected block, header included; 0 means intact.
int flippedBits(const std::uint8_t* data, std::uint64_t runId, SectorPlace place) {
    std::uint64_t words[Words];
    fillOne(words, runId, place);
    int flipped = 0;
    for (std::size_t i = 0; i < Words; ++i)
        flipped += std::popcount(loadWord(data, i) ^ words[i]);
    return flipped;
}

} // namespace

void fillSectors(std::uint8_t* out, std::size_t count, std::uint64_t runId, SectorPlace first) {
    std::uint64_t words[Words];
    for (std::size_t i = 0; i < count; ++i) {
        fillOne(words, runId, {first.file, first.sector + i});
        std::memcpy(out + i * BlockBytes, words, BlockBytes);
    }
}

bool sectorsIntact(const std::uint8_t* data, std::size_t count, std::uint64_t runId,
                   SectorPlace first) {
    for (std::size_t i = 0; i < count; ++i)
        if (!intactOne(data + i * BlockBytes, runId, {first.file, first.sector + i}))
            return false;
    return true;
}

SectorCheck checkSector(const std::uint8_t* sector, std::uint64_t runId, SectorPlace expected) {
    const int own = flippedBits(sector, runId, expected);
    if (own == 0)
        return {SectorState::Good, expected, 0};
    // Up to MaxFlippedBits against its own content counts as a change in place, not as another
    // block's data.
    if (own <= MaxFlippedBits)
        return {SectorState::Changed, expected, own};
    // The header names whose content this may be; a few flipped bits in it are not followed.
    const bool ours = loadWord(sector, 0) == Magic && loadWord(sector, 1) == runId &&
                      loadWord(sector, 2) <= UINT32_MAX;
    if (ours) {
        const SectorPlace named{static_cast<std::uint32_t>(loadWord(sector, 2)),
                                loadWord(sector, 3)};
        // The named place explains the block only if it differs from that place's content by at
        // most MaxFlippedBits; Overwritten then reports that place and that count.
        const int other = flippedBits(sector, runId, named);
        if (other <= MaxFlippedBits)
            return {SectorState::Overwritten, named, other};
    }
    // Neither its own place nor a named one explains the block: Corrupted, with the count against
    // its own content.
    return {SectorState::Corrupted, expected, own};
}

namespace {

// Four blocks are generated side by side, so their four independent state chains can advance
// together.
constexpr std::size_t Lanes = 4;

void storeWord(std::uint8_t* data, std::size_t i, std::uint64_t word) {
    std::memcpy(data + i * 8, &word, 8);
}

} // namespace

// For each full group of four, all headers are written first, then the four streams each advance
// one word in turn; the bytes match fillSectors. E.g. count 10: blocks 0–7 in two groups, then 8
// and 9 by fillSectors.
void fillManySectors(std::uint8_t* out, std::size_t count, std::uint64_t runId, SectorPlace first) {
    std::size_t done = 0;
    for (; done + Lanes <= count; done += Lanes) {
        std::uint8_t* sectors = out + done * BlockBytes;
        std::uint64_t states[Lanes];
        for (std::size_t k = 0; k < Lanes; ++k) {
            const SectorPlace place{first.file, first.sector + done + k};
            std::uint8_t* sector = sectors + k * BlockBytes;
            storeWord(sector, 0, Magic);
            storeWord(sector, 1, runId);
            storeWord(sector, 2, place.file);
            storeWord(sector, 3, place.sector);
            states[k] = seedOf(runId, place);
        }
        for (std::size_t i = HeaderWords; i < Words; ++i)
            for (std::size_t k = 0; k < Lanes; ++k)
                storeWord(sectors + k * BlockBytes, i, nextWord(states[k]));
    }
    fillSectors(out + done * BlockBytes, count - done, runId, {first.file, first.sector + done});
}

// Like sectorsIntact, but all header and body differences of a group of four are ORed and tested
// once per group. A count below 4 goes straight to sectorsIntact, and count 0 returns true.
bool manySectorsIntact(const std::uint8_t* data, std::size_t count, std::uint64_t runId,
                       SectorPlace first) {
    std::size_t done = 0;
    for (; done + Lanes <= count; done += Lanes) {
        const std::uint8_t* sectors = data + done * BlockBytes;
        std::uint64_t states[Lanes];
        std::uint64_t diff = 0;
        for (std::size_t k = 0; k < Lanes; ++k) {
            const SectorPlace place{first.file, first.sector + done + k};
            const std::uint8_t* sector = sectors + k * BlockBytes;
            diff |= (loadWord(sector, 0) ^ Magic) | (loadWord(sector, 1) ^ runId) |
                    (loadWord(sector, 2) ^ place.file) | (loadWord(sector, 3) ^ place.sector);
            states[k] = seedOf(runId, place);
        }
        for (std::size_t i = HeaderWords; i < Words; ++i)
            for (std::size_t k = 0; k < Lanes; ++k)
                diff |= loadWord(sectors + k * BlockBytes, i) ^ nextWord(states[k]);
        if (diff != 0)
            return false;
    }
    return sectorsIntact(data + done * BlockBytes, count - done, runId,
                         {first.file, first.sector + done});
}
