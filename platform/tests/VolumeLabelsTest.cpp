/*
 * Tests how volume labels are found. It covers decoding of backslash-x escapes in by-label link
 * names and empty labels for non-device sources and unusable devices. On scratch ext4 and exFAT
 * volumes it checks the label probed straight from the device and the drive display name built
 * from that label.
 */
#include "platform/VolumeLabels.h"
#include "ScratchVolume.h"
#include "platform/DriveTable.h"
#include "platform/posix/LabelSources.h"

#include <gtest/gtest.h>

namespace {

TEST(VolumeLabels, LinkNamesAreDecoded) {
    EXPECT_EQ(decodeLabelLinkName("My\\x20Stick"), "My Stick");
    EXPECT_EQ(decodeLabelLinkName("a\\x2fb"), "a/b");
    // An escape with only one hex digit after it is not decoded, so the text is kept exactly as
    // written.
    EXPECT_EQ(decodeLabelLinkName("plain\\x2"), "plain\\x2");
}

TEST(VolumeLabels, ANonDeviceSourceHasNoLabel) {
    EXPECT_EQ(volumeLabelOf("tmpfs"), "");
    EXPECT_EQ(volumeLabelOf(""), "");
    // /dev/null holds no filesystem and a missing path cannot be opened; both are expected to give
    // an empty label.
    EXPECT_EQ(probedVolumeLabel("/dev/null"), "");
    EXPECT_EQ(probedVolumeLabel("/dev/no-such-device"), "");
}

struct LabelCase {
    ScratchVolume::Kind kind;
    const char* label;
};

// Lets gtest print a failing case as its volume kind and label.
void PrintTo(const LabelCase& volume, std::ostream* out) {
    *out << ScratchVolume::kindName(volume.kind) << " labelled \"" << volume.label << '"';
}

class VolumeLabelTest : public testing::TestWithParam<LabelCase> {};

// Containers and minimal systems have no device manager to publish /dev/disk/by-label; the label
// then comes from the volume itself.
TEST_P(VolumeLabelTest, DriveIsNamedByTheLabelOnTheVolume) {
    const LabelCase& wanted = GetParam();
    ScratchVolume::Options options;
    options.kind = wanted.kind;
    options.label = wanted.label;
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        GTEST_SKIP() << ScratchVolume::kindName(wanted.kind) << " volume: " << whyNot;
    }
    EXPECT_EQ(probedVolumeLabel(volume->device()), wanted.label);

    const DriveTable table = DriveTable::readSystem();
    const Drive* drive = table.findByMountPath(volume->mountPath());
    ASSERT_NE(drive, nullptr);
    const std::string folderName = volume->mountPath().substr(volume->mountPath().rfind('/') + 1);
    // An empty label falls back to the mount folder's last path component. For example, a mount
    // path ending in /scratch1 on drive X would give "scratch1 (X:)".
    const std::string name = *wanted.label != '\0' ? wanted.label : folderName;
    EXPECT_EQ(drive->displayName, name + " (" + drive->letter + ":)");
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeLabelTest,
                         testing::Values(LabelCase{ScratchVolume::Kind::Ext4, "BARSTICK"},
                                         LabelCase{ScratchVolume::Kind::Exfat, "EXSTICK"},
                                         LabelCase{ScratchVolume::Kind::Ext4, ""}));

} // namespace
