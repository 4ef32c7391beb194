#include "MapMarks.h"

#include <algorithm>
#include <array>

namespace {

using namespace MapLayout;

const std::array<MarkKind, 6> Kinds = {{
    {"changed", "changed", &MapPalette::changed},
    {"overwritten", "overwritten", &MapPalette::overwritten},
    {"corrupted", "corrupted", &MapPalette::corrupted},
    {"unreadable", "unreadable", &MapPalette::unreadable},
    {"io-error", "I/O error", &MapPalette::ioError},
    {"mismatch", "mismatch", &MapPalette::mismatch},
}};
const MarkKind& IoError = Kinds[4];
const MarkKind& Mismatch = Kinds[5];

// The narrowest mark, and the gap under which two marks are drawn as one.
constexpr double NarrowestMark = 1.5;

struct Span {
    double from = 0;
    double to = 0;
};

std::vector<Span> spansOf(const MapScale& scale, const std::vector<FileRecord>& files,
                          const MarkKind& kind) {
    std::vector<Span> spans;
    for (const FileRecord& file : files) {
        for (const FailedBlocks& failed : file.failures) {
            if (&markKindOf(failed) != &kind) {
                continue;
            }
            const std::int64_t offset = file.offset + failed.block * 512;
            const double from = scale.x(offset);
            spans.push_back(
                {from, std::max(scale.x(offset + failed.blocks * 512), from + NarrowestMark)});
        }
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.from < b.from; });
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (!merged.empty() && span.from <= merged.back().to) {
            merged.back().to = std::max(merged.back().to, span.to);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

} // namespace

const MarkKind& markKindOf(const FailedBlocks& failed) {
    for (const MarkKind& kind : Kinds) {
        if (!failed.fault.empty() && kind.id == failed.fault) {
            return kind;
        }
    }
    return failed.code != 0 ? IoError : Mismatch;
}

std::vector<const MarkKind*> markRows(bool capacity) {
    std::vector<const MarkKind*> rows;
    for (const MarkKind& kind : Kinds) {
        if (capacity || &kind == &IoError || &kind == &Mismatch) {
            rows.push_back(&kind);
        }
    }
    return rows;
}

void drawFailures(SvgBuilder& svg, const MapScale& scale, const MapPalette& palette,
                  const std::vector<FileRecord>& files, const std::vector<const MarkKind*>& rows) {
    const double rowHeight = (FailuresBottom - FailuresTop) / static_cast<double>(rows.size());
    svg.text({{"x", svgNumber(PlotLeft)},
              {"y", svgNumber(FailuresTop - 6)},
              {"font-size", "12"},
              {"fill", palette.ink}},
             "Failed blocks");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const MarkKind& kind = *rows[row];
        const double top = FailuresTop + static_cast<double>(row) * rowHeight;
        svg.add("rect", {{"x", svgNumber(PlotLeft)},
                         {"y", svgNumber(top + 1)},
                         {"width", svgNumber(PlotWidth)},
                         {"height", svgNumber(rowHeight - 2)},
                         {"fill", palette.faint},
                         {"fill-opacity", "0.35"}});
        svg.text({{"x", svgNumber(PlotLeft - 6)},
                  {"y", svgNumber(top + rowHeight / 2 + 3)},
                  {"font-size", "9"},
                  {"text-anchor", "end"},
                  {"fill", palette.ink}},
                 kind.label);
        svg.open("g", {{"id", "failures-" + std::string(kind.id)}, {"fill", palette.*kind.colour}});
        for (const Span& span : spansOf(scale, files, kind)) {
            svg.rect(span.from, top + 1, span.to - span.from, rowHeight - 2);
        }
        svg.close("g");
    }
}
