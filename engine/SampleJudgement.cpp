/*
 * Judges quick-check samples in three passes. Each lost sample is joined, through a union-find,
 * with the sample whose content it holds, and the shortest distance between joined pairs is kept.
 * Each group then finds its lowest member and its size, so that every member but the lowest is
 * beyond, and so is any lone lost sample. The lowest such position is firstBeyond, and the
 * furthest end of the samples below it is lastUsableEnd.
 */
#include "SampleJudgement.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

// Groups of samples that share storage, joined where one holds another's content.
class Groups {
public:
    explicit Groups(std::size_t count) : parent_(count) {
        std::iota(parent_.begin(), parent_.end(), std::size_t{0});
    }
    std::size_t root(std::size_t i) {
        while (parent_[i] != i) {
            // Path halving: each visited entry is pointed at its grandparent, so later lookups
            // along the same chain take fewer steps.
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    void join(std::size_t a, std::size_t b) { parent_[root(a)] = root(b); }

private:
    std::vector<std::size_t> parent_;
};

} // namespace

SampleJudgement judgeSamples(const std::vector<SampleReading>& readings, std::int64_t firstPosition,
                             std::int64_t sampleBytes) {
    const std::size_t count = readings.size();
    Groups groups(count);
    SampleJudgement judgement;
    for (std::size_t i = 0; i < count; ++i) {
        if (!readings[i].held) {
            ++judgement.lost;
            // A holdsOf index past the end counts the sample as lost but joins it to no group.
            if (readings[i].holdsOf && *readings[i].holdsOf < count) {
                const std::size_t other = *readings[i].holdsOf;
                groups.join(i, other);
                const std::int64_t distance =
                    std::abs(readings[i].position - readings[other].position);
                if (!judgement.aliasDistance || distance < *judgement.aliasDistance) {
                    judgement.aliasDistance = distance;
                }
            }
        }
    }
    // The lowest sample of each group, the one whose storage is real.
    std::vector<std::size_t> lowest(count, count);
    std::vector<std::size_t> members(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t root = groups.root(i);
        ++members[root];
        if (lowest[root] == count || readings[i].position < readings[lowest[root]].position) {
            lowest[root] = i;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t root = groups.root(i);
        // A lone sample is beyond only when lost; in a group of two or more, every member but the
        // lowest is beyond, held or not. E.g. a held sample at 0 and one at 8 MiB holding its
        // content form one group, and only 8 MiB is beyond.
        const bool beyond = members[root] > 1 ? lowest[root] != i : !readings[i].held;
        if (beyond && (!judgement.firstBeyond || readings[i].position < *judgement.firstBeyond)) {
            judgement.firstBeyond = readings[i].position;
        }
    }
    // Starting at firstPosition gives that value when there are no readings, or none lie below
    // firstBeyond.
    judgement.lastUsableEnd = firstPosition;
    for (const SampleReading& reading : readings) {
        if (!judgement.firstBeyond || reading.position < *judgement.firstBeyond) {
            judgement.lastUsableEnd =
                std::max(judgement.lastUsableEnd, reading.position + sampleBytes);
        }
    }
    return judgement;
}
