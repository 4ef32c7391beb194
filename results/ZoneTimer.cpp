/*
 * Spreads each measured step's bytes and seconds over fixed-size zones of the run's byte range, so
 * per-zone speeds can be drawn, and merges zones for display. The first sizeFor call fixes the
 * zone size, and later calls do not change it; add calls sizeFor(0) in case none came before.
 */
#include "ZoneTimer.h"

#include <algorithm>

namespace {

constexpr std::int64_t FewestZones = 100;
constexpr std::int64_t SmallestZoneBytes = 4096;

} // namespace

void ZoneTimer::sizeFor(std::int64_t runBytes) {
    if (zoneBytes_ != 0) {
        return;
    }
    zoneBytes_ = LargestZoneBytes;
    // Halves from the largest size until the run spans at least 100 zones or the size reaches
    // 4,096 bytes. With runBytes of zero, the largest size is kept.
    while (runBytes > 0 && zoneBytes_ > SmallestZoneBytes && runBytes / zoneBytes_ < FewestZones) {
        zoneBytes_ /= 2;
    }
}

void ZoneTimer::add(bool reading, std::int64_t position, std::int64_t bytes, double seconds) {
    // Sets a zone size if none was set, so the division below always has a zone size.
    sizeFor(0);
    (reading ? readSeconds_ : writeSeconds_) += seconds;
    const std::int64_t end = position + bytes;
    for (std::int64_t at = position; at < end;) {
        // Each pass ends at the next zone boundary or at the step's end. A step from 60 to 140
        // with 100-byte zones adds 40 bytes to zone 0 and 40 to zone 1.
        const std::int64_t next = std::min((at / zoneBytes_ + 1) * zoneBytes_, end);
        ZoneFigures& zone = zoneAt(at);
        // Seconds are split in proportion to bytes, so a 2 s step split 40/40 gives 1 s to each
        // zone. With zero bytes the loop never runs, so there is no division by zero.
        const double share = seconds * static_cast<double>(next - at) / static_cast<double>(bytes);
        if (reading) {
            zone.bytesRead += next - at;
            zone.readSeconds += share;
        } else {
            zone.bytesWritten += next - at;
            zone.writeSeconds += share;
        }
        at = next;
    }
}

ZoneFigures& ZoneTimer::zoneAt(std::int64_t position) {
    const auto index = static_cast<std::size_t>(position / zoneBytes_);
    if (zones_.size() <= index) {
        // Zones grow on demand, and any zones skipped stay at zero.
        zones_.resize(index + 1);
    }
    return zones_[index];
}

ShownZones shownZones(const std::vector<ZoneFigures>& zones, std::int64_t zoneBytes,
                      std::size_t most) {
    // The number of zones merged per shown zone, rounded up so that at most `most` zones result.
    // 250 zones with most 100 gives a factor of 3 and 84 shown zones, each 3 times the size.
    const std::size_t factor = std::max<std::size_t>((zones.size() + most - 1) / most, 1);
    ShownZones shown{zoneBytes * static_cast<std::int64_t>(factor), {}};
    shown.zones.resize((zones.size() + factor - 1) / factor);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        ZoneFigures& into = shown.zones[i / factor];
        into.bytesWritten += zones[i].bytesWritten;
        into.writeSeconds += zones[i].writeSeconds;
        into.bytesRead += zones[i].bytesRead;
        into.readSeconds += zones[i].readSeconds;
    }
    return shown;
}
