#pragma once

#include "QuickReservation.h"
#include "engine/FileService.h"
#include "engine/ResultCodes.h"
#include "engine/SampleSpace.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The files holding a quick check's reserved space and the sample space over them, on any
// system: Files is the system's reserved files, and reserveSampleSpace its way of filling them.
// The space is given up before the files are removed: it works on their handles.
template <typename Files> class FilesSampleReservation : public SampleReservation {
public:
    // root ends with the system's separator, so that a file's name follows it; the files are
    // made from filesArgs as Files takes them.
    template <typename... FilesArgs>
    explicit FilesSampleReservation(std::string root, FilesArgs&&... filesArgs)
        : root_(std::move(root)), files_(std::forward<FilesArgs>(filesArgs)...) {}
    ~FilesSampleReservation() override { space_.reset(); }
    FilesSampleReservation(const FilesSampleReservation&) = delete;
    FilesSampleReservation& operator=(const FilesSampleReservation&) = delete;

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
            paths.push_back(root_ + name);
        }
        return paths;
    }

private:
    std::string root_;
    Files files_;
    std::unique_ptr<SampleSpace> space_;
};

// Reserves drive's free space for samples samples (FileService::reserveSamples) in files under
// root, made from filesArgs as Files takes them; the volume's figures are read at volumePath.
template <typename Files, typename... FilesArgs>
ReserveResult reserveDriveSamples(const Drive& drive, const std::string& volumePath,
                                  std::string root, int samples, FilesArgs&&... filesArgs) {
    const ReserveChoice way = reserveWayOn(drive);
    if (!way.way) {
        return {ResultCode::AccessDenied, 0, nullptr};
    }
    const std::optional<VolumeBytes> volume = volumeBytesOf(volumePath, drive.source);
    if (!volume) {
        return {ResultCode::NotReady, 0, nullptr};
    }
    auto reservation = std::make_unique<FilesSampleReservation<Files>>(
        std::move(root), std::forward<FilesArgs>(filesArgs)...);
    // A reservation that failed part way still goes back, so that its files are removed and any
    // that cannot be are named.
    const int code = reservation->reserve(*way.way, *volume, samples);
    return {code, volume->claimed, std::move(reservation)};
}
