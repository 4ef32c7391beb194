// Every kind of run holds its drive for its length, and a drive another run holds is refused
// before anything is written or logged.
#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "engine/DriveLock.h"
#include "engine/RunFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A device whose drive another run may hold, telling whether this run's hold was live at each
// file it created.
class HeldDevice : public FakeDevice {
public:
    using FakeDevice::FakeDevice;

    // Sets the shared flag while it lives and clears it when destroyed, so the flag shows whether
    // this run's hold is live.
    class Hold : public DriveHold {
    public:
        explicit Hold(bool& held) : held_(held) { held_ = true; }
        ~Hold() override { held_ = false; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        bool& held_;
    };

    // Refuses with the other holder's id when one is set; otherwise it hands out a new Hold and
    // reports 0 as the holder.
    DriveClaim claimDrive(char) override {
        if (otherHolder != 0) {
            return {nullptr, otherHolder};
        }
        return {std::make_unique<Hold>(held), 0};
    }
    // Records whether the hold was live at each file creation, then creates the file as the base
    // device does.
    CreateResult create(char driveLetter, const std::string& path) override {
        heldAtCreate.push_back(held);
        return FakeDevice::create(driveLetter, path);
    }

    std::int64_t otherHolder = 0;
    bool held = false;
    std::vector<bool> heldAtCreate;
};

// makeRun picks the run from the request's kind. No progress listener is passed, and execute runs
// the whole run.
void run(RunKind kind, FileService& files, RunWindow& window) {
    RunRequest request;
    request.kind = kind;
    makeRun(request, {window, files, [] { return std::string("09:04:05"); }, nullptr})->execute();
}

class DriveHoldTest : public testing::TestWithParam<RunKind> {};

TEST_P(DriveHoldTest, ADriveAnotherRunHoldsIsRefusedWithNothingWrittenOrLogged) {
    HeldDevice device(600 * 512);
    // Another process is set to hold the drive, so claimDrive refuses with holder 4321.
    device.otherHolder = 4321;
    RecordingWindow window;
    // The earlier log is preset so the test can show a refused run leaves it untouched.
    window.log = {"the last run's log"};
    try {
        run(GetParam(), device, window);
        ADD_FAILURE() << "the run was not refused";
    } catch (const DriveInUse& error) {
        EXPECT_EQ(error.holder(), 4321);
        EXPECT_NE(std::string(error.what()).find("process 4321"), std::string::npos);
    }
    // No file was created, so the refusal came before any writing.
    EXPECT_TRUE(device.heldAtCreate.empty());
    EXPECT_TRUE(device.files.empty());
    EXPECT_EQ(window.log, std::vector<std::string>{"the last run's log"});
    EXPECT_FALSE(window.abortEnabled);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DriveHoldTest,
                         testing::Values(RunKind::Plain, RunKind::Capacity, RunKind::Quick));

class FillingRunHoldTest : public testing::TestWithParam<RunKind> {};

TEST_P(FillingRunHoldTest, HoldsTheDriveAtEveryFileAndLetsGoAtTheEnd) {
    HeldDevice device(600 * 512);
    RecordingWindow window;
    run(GetParam(), device, window);
    ASSERT_FALSE(device.heldAtCreate.empty());
    // Every file creation happened while this run held the drive.
    EXPECT_EQ(device.heldAtCreate, std::vector<bool>(device.heldAtCreate.size(), true));
    // The hold's destructor has run by the time execute returns.
    EXPECT_FALSE(device.held);
    // The next run gets the drive.
    run(GetParam(), device, window);
    EXPECT_FALSE(device.held);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FillingRunHoldTest,
                         testing::Values(RunKind::Plain, RunKind::Capacity));

} // namespace
