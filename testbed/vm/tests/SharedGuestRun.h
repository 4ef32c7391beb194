#pragma once

#include "testbed/FileExtents.h"
#include "testbed/vm/GuestMachine.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One boot of the guest shared by the tests of a group: its command runs on first use only, so
// a group of cases costs one boot. Guest-side steps come from guest-sticks.sh, with CLI and
// FILE_MAP set to the freshly built programs.
class SharedGuestRun {
public:
    SharedGuestRun(std::string command, std::chrono::seconds limit);

    // The run; one whose guest could not be made says so in its output.
    const GuestRun& get();

private:
    std::string command_;
    std::chrono::seconds limit_;
    std::once_flag once_;
    GuestRun run_;
};

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// A test file the command described: its name, size and where it lies on its device.
struct TestFileFacts {
    std::string name;
    std::uint64_t bytes = 0;
    std::vector<Extent> extents;
};

// The test files the guest found on the volume of case, as describe_test_files wrote them.
std::vector<TestFileFacts> testFilesOf(const GuestRun& run, const std::string& caseName);

// A log for a failure message: whole when short, else its first and last lines.
std::string excerpt(const std::string& log);

// The number a file of the run holds, or nullopt when it holds none.
std::optional<std::int64_t> numberIn(const GuestRun& run, const std::string& name);
