#include "util/SizeText.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// Sizes count as drives are sold: a fake sold as 256 MiB over 64 MiB of storage is 268.4 MB
// over 67.1 MB, not "256.0 MB" over "64.0 MB".
TEST(SizeText, BytesThenDecimalMegabytesThenGigabytes) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    for (const Case& c :
         {Case{999999, "999,999 bytes"}, Case{1000000, "1.0 MB"}, Case{64 * MiB, "67.1 MB"},
          Case{256 * MiB, "268.4 MB"}, Case{999949999, "999.9 MB"}, Case{999950000, "1.00 GB"},
          Case{1000000000, "1.00 GB"}, Case{61035 * MiB, "64.00 GB"}}) {
        EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
    }
}

} // namespace
