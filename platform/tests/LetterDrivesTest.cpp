/*
 * Tests the portable Windows drive helpers. driveKindOfType turns GetDriveTypeW numbers into a
 * DriveKind, or into nothing for drives the table leaves out. letterDriveName builds the shown
 * name from the label, or from the kind when the label is empty, followed by the letter.
 */
#include "platform/windows/portable/LetterDrives.h"

#include <gtest/gtest.h>

namespace {

// An empty kind means a drive of that type gets no entry.
struct TypeCase {
    unsigned int driveType;
    std::optional<DriveKind> kind;
};

// GetDriveTypeW's numbers: an unknown type or a root that is no drive is left out of the table.
TEST(LetterDrives, DriveTypesGiveTheKindTheIconShows) {
    // Type 6, a RAM disk, is shown as Fixed, and 7 lies past the known types and is left out.
    for (const TypeCase& type : {TypeCase{0, std::nullopt}, TypeCase{1, std::nullopt},
                                 TypeCase{2, DriveKind::Removable}, TypeCase{3, DriveKind::Fixed},
                                 TypeCase{4, DriveKind::Network}, TypeCase{5, DriveKind::Optical},
                                 TypeCase{6, DriveKind::Fixed}, TypeCase{7, std::nullopt}}) {
        EXPECT_EQ(driveKindOfType(type.driveType), type.kind) << "drive type " << type.driveType;
    }
}

TEST(LetterDrives, NamedByLabelElseByKindAsTheFileManagerDoes) {
    EXPECT_EQ(letterDriveName("STICK", DriveKind::Removable, 'E'), "STICK (E:)");
    // A label with accented letters is kept exactly as given.
    EXPECT_EQ(letterDriveName("Clé été", DriveKind::Removable, 'F'), "Clé été (F:)");
    EXPECT_EQ(letterDriveName("", DriveKind::Removable, 'E'), "Removable Disk (E:)");
    EXPECT_EQ(letterDriveName("", DriveKind::Fixed, 'C'), "Local Disk (C:)");
    EXPECT_EQ(letterDriveName("", DriveKind::Optical, 'D'), "CD Drive (D:)");
    EXPECT_EQ(letterDriveName("", DriveKind::Network, 'Z'), "Network Drive (Z:)");
}

} // namespace
