#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

// What a command run in the guest gave back.
struct GuestRun {
    // The command's exit status; nullopt when it did not end (time limit, a guest that failed).
    std::optional<int> exitStatus;
    bool timedOut = false;
    // The command's standard output and standard error together.
    std::string output;
    // What the guest's kernel and init printed.
    std::string console;
    // The files the command left in its working folder, by path relative to it.
    std::map<std::string, std::string> files;

    // The file's content, or an empty text when the command left no such file.
    std::string file(const std::string& name) const;
    // Everything above, for a failure message.
    std::string describe() const;
};

// A Debian kernel booted under QEMU's emulation (never KVM) with a busybox initramfs. The guest
// sees the host's / read-only, so the freshly built programs run there in place, and runs one
// shell command in a tree with /mnt, /media and /run in its own RAM (scratch space in
// /run/scratch, also its TMPDIR), as root, with the kernel's vfat, exfat, loop, device-mapper and
// SCSI RAM-disk drivers. Programs it runs must therefore not live under those three folders. The
// command's working folder is shared with the host and comes back in GuestRun::files.
class GuestMachine {
public:
    // Empty when this machine can boot the guest; otherwise what it lacks.
    static std::string unavailableReason();

    // Fetches the kernel and makes the initramfs unless this process did already; throws
    // std::runtime_error, saying why, when that fails.
    static void prepare();

    // Boots the guest, runs command (a POSIX shell script) there and powers the guest off. The
    // guest is killed when limit passes first. Prepares the guest first.
    static GuestRun run(const std::string& command, std::chrono::seconds limit);
};
