#include "engine/ResultCodes.h"
#include "platform/Folders.h"
#include "platform/QuickReservation.h"
#include "platform/windows/Volume.h"
#include "platform/windows/Wide.h"
#include "platform/windows/WindowsReservedFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// A folder of the system's temporary folder, standing in for a drive's root, and the serial of
// the volume it is on.
class WindowsQuickReservationTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0U);
        folder_ = narrow(temp) + "orvalin-quick-" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateDirectoryW(wide(folder_).c_str(), nullptr));
        const std::optional<VolumeFacts> volume = volumeFactsOf(volumeRootOf(folder_));
        ASSERT_TRUE(volume);
        serial_ = volume->serial;
    }

    void TearDown() override {
        for (const std::string& name : filesHere()) {
            DeleteFileW(wide(folder_ + name).c_str());
        }
        RemoveDirectoryW(wide(folder_).c_str());
    }

    std::vector<std::string> filesHere() const {
        std::vector<std::string> names;
        listFiles(folder_, names);
        std::sort(names.begin(), names.end());
        return names;
    }

    void makeFile(const std::string& name) const {
        const HANDLE file = CreateFileW(wide(folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }

    std::string folder_;
    std::uint32_t serial_ = 0;
};

std::string nameOf(int attempt) {
    return attempt == 1 ? "1-00-00_PM.XXX" : "1-00-00_PM_" + std::to_string(attempt) + ".XXX";
}

// A taken name is passed over, never replaced, and only the files made are removed.
TEST_F(WindowsQuickReservationTest, FilesTakeFreeNamesAndOnlyTheyAreRemoved) {
    makeFile(nameOf(1));
    WindowsReservedFiles files(folder_, serial_, nameOf);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;
    ASSERT_EQ(files.create(handle, path), ResultCode::Success);
    ASSERT_EQ(files.create(handle, path), ResultCode::Success);
    EXPECT_EQ(path, wide(folder_ + nameOf(3)));
    EXPECT_EQ(files.names(), (std::vector<std::string>{nameOf(2), nameOf(3)}));

    EXPECT_EQ(files.removeAll(), ResultCode::Success);
    EXPECT_EQ(filesHere(), std::vector<std::string>{nameOf(1)});
    EXPECT_TRUE(files.names().empty());
}

TEST_F(WindowsQuickReservationTest, FilesAreRemovedWhenTheirOwnerEnds) {
    {
        WindowsReservedFiles files(folder_, serial_, nameOf);
        HANDLE handle = INVALID_HANDLE_VALUE;
        std::wstring path;
        ASSERT_EQ(files.create(handle, path), ResultCode::Success);
        ASSERT_EQ(filesHere().size(), 1U);
    }
    EXPECT_TRUE(filesHere().empty());
}

// Another volume at the root: nothing is made there.
TEST_F(WindowsQuickReservationTest, NoFileIsMadeOnAnotherVolume) {
    WindowsReservedFiles files(folder_, serial_ ^ 1U, nameOf);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;
    EXPECT_EQ(files.create(handle, path), ResultCode::NotReady);
    EXPECT_TRUE(filesHere().empty());
}

// Where the system gives no true cluster map (Wine's answer), the reservation ends with
// ERROR_NOT_SUPPORTED instead of placing samples at made-up offsets, and its files still go.
// On Windows, with the privilege, the space over the files' clusters is made.
TEST_F(WindowsQuickReservationTest, ReservesOnlyWhereTheClustersAreMapped) {
    const std::optional<VolumeBytes> volume = volumeBytesOf(volumeRootOf(folder_), {});
    ASSERT_TRUE(volume);
    VolumeBytes small = *volume;
    small.free = 8 * MiB;
    WindowsReservedFiles files(folder_, serial_, nameOf);
    std::unique_ptr<SampleSpace> space;
    const int code = reserveSampleSpace(ReserveWay::Extents, files, small, 10, space);
    if (code == ResultCode::Success) {
        ASSERT_TRUE(space);
        EXPECT_TRUE(space->deviceOffsets());
        EXPECT_GT(space->endPosition(), space->firstPosition());
    } else {
        EXPECT_EQ(code, 50) << "ERROR_NOT_SUPPORTED";
        EXPECT_FALSE(space);
    }
    space.reset();
    EXPECT_EQ(files.removeAll(), ResultCode::Success);
    EXPECT_TRUE(filesHere().empty());
}

// Takes the privilege out of the process's token for good: the test that does so comes last.
bool removeManageVolumePrivilege() {
    HANDLE token = nullptr;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    if (!LookupPrivilegeValueW(nullptr, L"SeManageVolumePrivilege",
                               &privileges.Privileges[0].Luid) ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
        return false;
    }
    const bool removed = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                         GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return removed;
}

// An account that is not an administrator's: the check is refused before any file is made, and
// a reservation asked for anyway makes no space.
TEST_F(WindowsQuickReservationTest, WithoutThePrivilegeNothingIsReserved) {
    if (!removeManageVolumePrivilege()) {
        GTEST_SKIP() << "the privilege cannot be taken out of this token";
    }
    Drive drive;
    drive.mountPath = volumeRootOf(folder_);
    drive.deviceId = serial_;
    const ReserveChoice choice = reserveWayOn(drive);
    EXPECT_FALSE(choice.way);
    EXPECT_NE(choice.refusal.find("privilege to manage volumes"), std::string::npos)
        << choice.refusal;

    const std::optional<VolumeBytes> volume = volumeBytesOf(drive.mountPath, {});
    ASSERT_TRUE(volume);
    VolumeBytes small = *volume;
    small.free = 8 * MiB;
    WindowsReservedFiles files(folder_, serial_, nameOf);
    std::unique_ptr<SampleSpace> space;
    EXPECT_EQ(reserveSampleSpace(ReserveWay::Extents, files, small, 10, space),
              ResultCode::AccessDenied);
    EXPECT_TRUE(filesHere().empty());
}

} // namespace
