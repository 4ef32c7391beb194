/*
 * Checks that parseUdevEntry picks vendor, model and serial out of a udev database entry's E:
 * property lines.
 */
#include "platform/DeviceIdentity.h"
#include "platform/posix/UdevEntry.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceIdentity, ComesFromTheUdevEntrysProperties) {
    // ID_SERIAL_SHORT, not ID_SERIAL, gives the serial, and the plain ID_VENDOR wins over the
    // escaped ID_VENDOR_ENC with its trailing \x20.
    const DeviceIdentity identity = parseUdevEntry("S:disk/by-id/usb-SanDisk_Cruzer_4C53-0:0\n"
                                                   "E:ID_SERIAL=SanDisk_Cruzer_4C53-0:0\n"
                                                   "E:ID_VENDOR_ENC=SanDisk\\x20\n"
                                                   "E:ID_VENDOR=SanDisk\n"
                                                   "E:ID_MODEL=Cruzer Blade\n"
                                                   "E:ID_SERIAL_SHORT=4C53\n"
                                                   "G:systemd\n");
    EXPECT_EQ(identity.vendor, "SanDisk");
    EXPECT_EQ(identity.model, "Cruzer Blade");
    EXPECT_EQ(identity.serial, "4C53") << "the device's own serial, not udev's composed one";
}

TEST(DeviceIdentity, IsEmptyWhereUdevSaysNothing) {
    // A property without '=' and one of no interest leave every field empty.
    const DeviceIdentity identity = parseUdevEntry("E:ID_FS_TYPE=ext4\nE:ID_VENDOR\n");
    EXPECT_EQ(identity.vendor, "");
    EXPECT_EQ(identity.model, "");
    EXPECT_EQ(identity.serial, "");
}

} // namespace
