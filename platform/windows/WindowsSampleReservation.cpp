#include "WindowsFileService.h"

#include "QuickReservation.h"
#include "ReservedFiles.h"
#include "ResultCodes.h"
#include "Volume.h"

namespace {

// The files holding the reserved space and the sample space over them. The space is given up
// before the files are removed: its handles must close for the files to go.
class WindowsSampleReservation : public SampleReservation {
public:
    WindowsSampleReservation(const std::string& root, std::uint32_t serial,
                             const std::function<std::string(int)>& leafName)
        : files_(root, serial, leafName) {}
    ~WindowsSampleReservation() override { space_.reset(); }
    WindowsSampleReservation(const WindowsSampleReservation&) = delete;
    WindowsSampleReservation& operator=(const WindowsSampleReservation&) = delete;

    int reserve(ReserveWay way, const VolumeBytes& volume, int samples) {
        return reserveSampleSpace(way, files_, volume, samples, space_);
    }
    SampleSpace& space() override { return *space_; }
    int removeAll() override {
        space_.reset();
        return files_.removeAll();
    }
    std::vector<std::string> names() const override {
        std::vector<std::string> paths;
        for (const std::string& name : files_.names()) {
            paths.push_back(files_.rootPath() + name);
        }
        return paths;
    }

private:
    ReservedFiles files_;
    std::unique_ptr<SampleSpace> space_;
};

} // namespace

ReserveResult WindowsFileService::reserveSamples(char driveLetter,
                                                 const std::function<std::string(int)>& leafName,
                                                 int samples) {
    const std::string root = rootPath(driveLetter);
    const Drive* drive = table_.find(driveLetter);
    const std::optional<VolumeFacts> volumeFacts = volumeFactsOf(root);
    if (drive == nullptr || !volumeFacts || volumeFacts->serial != drive->deviceId) {
        return {ResultCode::NotReady, 0, nullptr};
    }
    const ReserveChoice way = reserveWayOn(*drive);
    if (!way.way) {
        return {ResultCode::AccessDenied, 0, nullptr};
    }
    const std::optional<VolumeBytes> volume = volumeBytesOf(root, drive->source);
    if (!volume) {
        return {ResultCode::NotReady, 0, nullptr};
    }
    auto reservation =
        std::make_unique<WindowsSampleReservation>(root, volumeFacts->serial, leafName);
    // A reservation that failed part way still goes back, so that its files are removed and any
    // that cannot be are named.
    const int code = reservation->reserve(*way.way, *volume, samples);
    return {code, volume->claimed, std::move(reservation)};
}
