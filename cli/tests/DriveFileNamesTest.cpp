/*
 * Checks the log paths driveFilePaths makes from drive labels. Bytes a file name cannot hold
 * become underscores. An empty label falls back to the drive letter. A name already taken, or one
 * starting with a dot, gets a dash and the letter.
 */
#include "cli/DriveFileNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds a drive with only its letter and label set; every other field keeps its default.
DriveDescription labelled(char letter, std::string label) {
    DriveDescription drive;
    drive.letter = letter;
    drive.label = std::move(label);
    return drive;
}

TEST(DriveFileNames, CleanedLabelsStaySafeAndApart) {
    std::vector<std::string> names;
    for (const std::string& path :
         driveFilePaths("logs",
                        {labelled('E', "\x1b[31mRED"), labelled('F', "a:b"), labelled('G', "a?b"),
                         labelled('H', "tab\there"), labelled('I', ""), labelled('J', ".hidden")},
                        ".log")) {
        // Only the last part of each path is compared, so the logs folder's form does not matter.
        names.push_back(std::filesystem::path(path).filename().string());
    }
    // G's label cleans to a_b, which F already holds, so G gets -G; the escape byte of E's label
    // is the one byte turned into an underscore there.
    EXPECT_THAT(names, testing::ElementsAre("_[31mRED.log", "a_b.log", "a_b-G.log", "tab_here.log",
                                            "I.log", ".hidden-J.log"));
}

} // namespace
