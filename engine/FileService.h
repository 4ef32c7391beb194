#pragma once

#include "DriveLock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One open test file. Offsets and sizes are in bytes. Results are codes (ResultCodes.h):
// 0 on success, the platform's error mapped to a code otherwise.
class TestFile {
public:
    virtual ~TestFile() = default;
    // Writes size bytes at offset; ShortWrite when fewer were written, DiskFull when full.
    virtual int write(std::int64_t offset, const std::uint8_t* data, std::size_t size) = 0;
    // Reads size bytes at offset; ShortRead when fewer arrived, end of file included.
    virtual int read(std::int64_t offset, std::uint8_t* data, std::size_t size) = 0;
    // Asks the system to start writing [offset, offset + size) to the medium; waits for nothing.
    virtual void startWriteback(std::int64_t offset, std::int64_t size) = 0;
    // Waits until [offset, offset + size) is on the medium; the code of a failed writeback.
    virtual int waitWriteback(std::int64_t offset, std::int64_t size) = 0;
    // Puts everything written on the medium and drops it from the cache, also when the medium
    // refuses part of it, so that later reads come from the medium.
    virtual int dropCache() = 0;
    // Reads size bytes at offset from the medium itself, past the cache and its read-ahead, so
    // that a failing sector fails only the blocks it holds.
    virtual int readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) = 0;
    // Cuts the file to size bytes; the code of a failure.
    virtual int truncate(std::int64_t size) = 0;
    // Throws IoException when the close fails; the file is released either way.
    virtual void close() = 0;
};

struct CreateResult {
    int code = 0;                   // FileExists when the name is taken
    std::unique_ptr<TestFile> file; // set when code is 0
};

class SampleReservation;

// What reserving a drive's free space for a quick check gave.
struct ReserveResult {
    int code = 0;                  // why the space could not be reserved; 0 when it was
    std::int64_t claimedBytes = 0; // the size the drive claims, once it could be read
    // What was reserved, also part way before a failure, so that its files are removed.
    std::unique_ptr<SampleReservation> reservation;
};

// The number the volume queries take for a drive letter: 1 for 'A', 2 for 'B', ...
constexpr int driveNumber(char letter) {
    return letter - 'A' + 1;
}

// The volume and file services of the drives, named by letter ('A' to 'Z') or number (1 = A).
class FileService {
public:
    virtual ~FileService() = default;
    // Bytes available to the user on the drive; -1 when the query fails or the drive is gone.
    virtual std::int64_t DiskFree(int driveNum) = 0;
    // Bytes a test can write to the drive: more than DiskFree where the file system keeps space
    // for a privileged user and the test runs as one; -1 when the query fails.
    virtual std::int64_t writableBytes(int driveNum) { return DiskFree(driveNum); }
    // Total bytes of the drive; -1 when the query fails or the drive is gone.
    virtual std::int64_t DiskSize(int driveNum) = 0;
    // The drive's root folder with a trailing separator; empty when the letter names no drive.
    virtual std::string rootPath(char driveLetter) = 0;
    // Creates path for reading and writing, never replacing an existing file, and only on the
    // file system of the drive.
    virtual CreateResult create(char driveLetter, const std::string& path) = 0;
    // True while the drive's root still leads to its file system and that file system takes
    // writes; false once it was pulled out, detached or turned read-only.
    virtual bool driveWritable(char driveLetter) = 0;
    // Holds the drive for one run (DriveLock.h); no hold, and the holder's process id, while
    // another run has it. Where drives are not shared (a fake), every claim is granted.
    virtual DriveClaim claimDrive(char driveLetter);
    // Reserves the drive's free space for at least samples samples of a quick check without
    // writing it, in new files of its root folder named leafName(1), leafName(2), ...; NotReady
    // when the drive's figures cannot be read, the code of the failure when its space cannot
    // be reserved. A drive whose file system cannot be reserved this way gives AccessDenied.
    virtual ReserveResult reserveSamples(char driveLetter,
                                         const std::function<std::string(int attempt)>& leafName,
                                         int samples);
};
