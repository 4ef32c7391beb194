#include "engine/ResultCodes.h"
#include "platform/Folders.h"
#include "platform/SystemFileService.h"
#include "platform/windows/Wide.h"

#include <windows.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A folder of the system's temporary folder, on whatever drive that is, and the drive table with
// that drive.
class WindowsFileServiceTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0U);
        folder_ = narrow(temp) + "orvalin-platform-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(wide(folder_).c_str(), nullptr));
        table_ = DriveTable::readSystem();
        drive_ = table_.find(folder_[0]);
        ASSERT_NE(drive_, nullptr) << folder_;
    }

    void TearDown() override {
        for (const std::string& path : made_) {
            DeleteFileW(wide(path).c_str());
        }
        RemoveDirectoryW(wide(folder_).c_str());
    }

    std::string path(const std::string& leaf) {
        made_.push_back(folder_ + "\\" + leaf);
        return made_.back();
    }

    std::string folder_;
    DriveTable table_;
    const Drive* drive_ = nullptr;
    std::vector<std::string> made_;
};

TEST_F(WindowsFileServiceTest, ATestFileNeverReplacesAFile) {
    SystemFileService files(table_);
    const std::string name = path("9-04-05_AM.XXX");
    CreateResult first = files.create(drive_->letter, name);
    ASSERT_EQ(first.code, ResultCode::Success);
    first.file->close();

    EXPECT_EQ(files.create(drive_->letter, name).code, ResultCode::FileExists);
}

// Through the unbuffered handle, in whole sectors, the file's last partial sector included.
TEST_F(WindowsFileServiceTest, ReadsBackFromTheMediumWhatWasWritten) {
    SystemFileService files(table_);
    CreateResult made = files.create(drive_->letter, path("readback.XXX"));
    ASSERT_EQ(made.code, ResultCode::Success);
    std::vector<std::uint8_t> data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    ASSERT_EQ(made.file->write(0, data.data(), data.size()), ResultCode::Success);
    ASSERT_EQ(made.file->dropCache(), ResultCode::Success);

    std::vector<std::uint8_t> back(500);
    ASSERT_EQ(made.file->readFromMedium(4500, back.data(), back.size()), ResultCode::Success);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 4500));
    EXPECT_EQ(made.file->readFromMedium(4608, back.data(), 512), ResultCode::ShortRead);
    made.file->close();
}

// Names reach Windows as UTF-16 and come back as the same UTF-8.
TEST_F(WindowsFileServiceTest, NamesBeyondAsciiSurviveTheWin32Boundary) {
    SystemFileService files(table_);
    CreateResult made = files.create(drive_->letter, path("Clé été ФЛЕШКА.XXX"));
    ASSERT_EQ(made.code, ResultCode::Success);
    made.file->close();

    std::vector<std::string> names;
    ASSERT_EQ(listFiles(folder_, names), ResultCode::Success);
    EXPECT_EQ(names, std::vector<std::string>{"Clé été ФЛЕШКА.XXX"});
}

// Another medium in the same slot has another serial number: the drive the table knew is gone,
// and nothing is created on the medium that took its place.
TEST_F(WindowsFileServiceTest, AnotherVolumeAtTheLetterIsADriveGone) {
    Drive swapped = *drive_;
    swapped.deviceId ^= 0x1;
    SystemFileService files(DriveTable({swapped}));
    const int number = driveNumber(swapped.letter);

    EXPECT_EQ(files.DiskFree(number), -1);
    EXPECT_EQ(files.DiskSize(number), -1);
    EXPECT_FALSE(files.driveWritable(swapped.letter));
    EXPECT_EQ(files.create(swapped.letter, path("swapped.XXX")).code, ResultCode::NotReady);

    SystemFileService known(table_);
    EXPECT_GT(known.DiskSize(number), 0);
    EXPECT_TRUE(known.driveWritable(swapped.letter));
}

} // namespace
