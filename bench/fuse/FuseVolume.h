#pragma once

#include "platform/DriveTable.h"

#include <cstdint>
#include <string>
#include <vector>

// How a FUSE file system is made and mounted, and how the bench names it.
struct FuseFileSystem {
    std::string name;
    std::vector<std::string> format; // the device's path follows
    std::string mountProgram;        // called with the device and the folder
    std::string package;             // the Debian packages that bring both
};

// A FUSE volume on a loop device over an image in /dev/shm, so that the medium costs next to
// nothing and the round trips to the daemon are what a run measures. Needs root; throws
// std::runtime_error saying what failed. The destructor unmounts and removes everything.
class FuseVolume {
public:
    FuseVolume(FuseFileSystem fileSystem, std::int64_t bytes);
    ~FuseVolume();
    FuseVolume(const FuseVolume&) = delete;
    FuseVolume& operator=(const FuseVolume&) = delete;

    // Makes a fresh file system and mounts it; unmounts the previous one first.
    void formatAndMount();
    void unmount();

    const std::string& mountPath() const { return mountPath_; }
    const std::string& device() const { return loopDevice_; }
    // The mounted volume as the drive table lists it, as drive E.
    DriveTable table() const;

private:
    void tearDown();

    FuseFileSystem fileSystem_;
    std::string folder_;
    std::string image_;
    std::string loopDevice_;
    std::string mountPath_;
    std::uint64_t deviceId_ = 0;
    bool mounted_ = false;
};
