#pragma once

#include "testbed/FaultyVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

// A test on faulty volumes: skipped, saying why, where this machine cannot build them.
class DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string reason = FaultyVolume::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }
};

// The volume, or nullptr with the failure recorded.
inline std::unique_ptr<FaultyVolume> makeVolume(const FaultyVolume::SetupFor& setup) {
    try {
        return std::make_unique<FaultyVolume>(setup);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "cannot build the volume: " << error.what();
        return nullptr;
    }
}

// The block a status such as "Testing block 2,048" shows for action ("Testing block "), or -1
// when it shows another action. The cycle shows a block at every pause for events, and a batch of
// blocks runs between two pauses, so tests wait for a block or a later one.
inline std::int64_t blockShown(const std::string& status, std::string_view action) {
    if (!status.starts_with(action)) {
        return -1;
    }
    std::string digits;
    std::copy_if(status.begin() + static_cast<std::ptrdiff_t>(action.size()), status.end(),
                 std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    return digits.empty() ? -1 : std::stoll(digits);
}
