/*
 * Builds the lines printed by --list: a heading row, then one row per drive. Each column's width
 * is the widest entry over all rows, measured in UTF-8 characters. Each row is then padded to
 * those widths, with the two byte-count columns right-aligned.
 */
#include "DriveList.h"

#include "util/IntToStrWithCommas.h"
#include "util/TerminalText.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr std::size_t ColumnCount = 5;
using Row = std::array<std::string, ColumnCount>;
// Numbers are right-aligned so that their digit groups line up.
constexpr std::array<bool, ColumnCount> RightAligned{false, false, false, true, true};
constexpr const char* ColumnGap = "  ";

// Characters of UTF-8 text: every byte except continuation bytes starts one.
std::size_t displayWidth(const std::string& text) {
    // Counts each byte that is not of the form 10xxxxxx, so "é", two bytes in UTF-8, counts as one
    // character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

// A drive that did not answer is not asked again: its figures would keep the list waiting.
constexpr const char* NotAnswering = "not answering";

Row rowFor(const Drive& drive, FileService& files) {
    const int driveNum = driveNumber(drive.letter);
    Row row{std::string{drive.letter, ':'}, terminalSafe(drive.displayName),
            terminalSafe(drive.mountPath), NotAnswering, NotAnswering};
    // Only a drive marked as answering is queried. Any other drive keeps "not answering" in both
    // number columns.
    if (drive.answering) {
        row[3] = IntToStrWithCommas(files.DiskSize(driveNum));
        row[4] = IntToStrWithCommas(files.DiskFree(driveNum));
    }
    return row;
}

std::string layOut(const Row& row, const std::array<std::size_t, ColumnCount>& widths) {
    std::string line;
    for (std::size_t column = 0; column < ColumnCount; ++column) {
        // Each width is the maximum over all rows, this one included, so the subtraction never
        // goes below zero.
        const std::string padding(widths[column] - displayWidth(row[column]), ' ');
        if (column > 0) {
            line += ColumnGap;
        }
        if (RightAligned[column]) {
            line += padding + row[column];
        } else {
            line += row[column];
            // A left-aligned last column would get no padding, which keeps lines free of trailing
            // spaces.
            if (column + 1 < ColumnCount) {
                line += padding;
            }
        }
    }
    return line;
}

} // namespace

std::vector<std::string> driveListLines(const std::vector<Drive>& drives, FileService& files) {
    std::vector<Row> rows{{"Drive", "Name", "Mount path", "Size (bytes)", "Free (bytes)"}};
    for (const Drive& drive : drives) {
        rows.push_back(rowFor(drive, files));
    }
    // Widths start at zero and grow to the widest entry per column, the heading included.
    std::array<std::size_t, ColumnCount> widths{};
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < ColumnCount; ++column) {
            widths[column] = std::max(widths[column], displayWidth(row[column]));
        }
    }
    std::vector<std::string> lines;
    for (const Row& row : rows) {
        lines.push_back(layOut(row, widths));
    }
    return lines;
}
