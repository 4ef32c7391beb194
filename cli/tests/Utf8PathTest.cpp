#include "cli/Utf8Path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder named in UTF-8 is made under the letters the text stands for and read back as the
// same text; a code page on the way would give other letters, and round trip unnoticed.
TEST(Utf8Path, NamesReachTheFileSystemAsTheirLettersAndComeBackUnchanged) {
    const std::string name = "Stick \xC3\x84\xC3\xB8 \xE2\x82\xAC \xF0\x9F\x92\xBE";
    const std::u16string letters = u"Stick \u00C4\u00F8 \u20AC \U0001F4BE";
    const fs::path base =
        fs::temp_directory_path() / ("orvalin-utf8-path-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directories(base / pathOfUtf8(name)));

    std::vector<std::u16string> stored;
    std::vector<std::string> readBack;
    for (const fs::directory_entry& entry : fs::directory_iterator(base)) {
        stored.push_back(entry.path().filename().u16string());
        readBack.push_back(utf8OfPath(entry.path().filename()));
    }
    fs::remove_all(base);
    EXPECT_EQ(stored, std::vector<std::u16string>{letters});
    EXPECT_EQ(readBack, std::vector<std::string>{name});
}

} // namespace
