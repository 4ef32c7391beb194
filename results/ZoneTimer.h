#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writing and reading back in one stretch of the run's bytes, as the run measured them: the bytes
// that reached the medium and the drive's seconds for them, the bytes read back and the seconds
// their reads took.
struct ZoneFigures {
    std::int64_t bytesWritten = 0;
    double writeSeconds = 0;
    std::int64_t bytesRead = 0;
    double readSeconds = 0;
};

// Adds up measured steps per zone of the run's bytes; it works nothing out for itself.
class ZoneTimer {
public:
    // The zones of a run of 6.4 GiB or more. A smaller run has at least 100 zones, halving the
    // size down to 4 KiB.
    static constexpr std::int64_t LargestZoneBytes = 64 * 1024 * 1024;

    // Sizes the zones for a run of runBytes (0 or less: unknown) unless they are sized already.
    void sizeFor(std::int64_t runBytes);
    // bytes from position on among the run's took seconds to write or to read back; a step
    // across a border is shared by how much of it each zone holds.
    void add(bool reading, std::int64_t position, std::int64_t bytes, double seconds);

    std::int64_t zoneBytes() const { return zoneBytes_; } // 0 before the first step
    const std::vector<ZoneFigures>& zones() const { return zones_; }
    double writeSeconds() const { return writeSeconds_; }
    double readSeconds() const { return readSeconds_; }

private:
    ZoneFigures& zoneAt(std::int64_t position);

    std::int64_t zoneBytes_ = 0;
    std::vector<ZoneFigures> zones_;
    double writeSeconds_ = 0;
    double readSeconds_ = 0;
};

// The most zones a map draws and a report lists, one per column of the map's plot.
constexpr std::size_t MostShownZones = 900;

// Zones as a map draws them and a report lists them: neighbours merged, as few as it takes, so
// that there are at most most.
struct ShownZones {
    std::int64_t zoneBytes = 0;
    std::vector<ZoneFigures> zones;
};
ShownZones shownZones(const std::vector<ZoneFigures>& zones, std::int64_t zoneBytes,
                      std::size_t most = MostShownZones);
