#include "RunTitle.h"

#include "FormTexts.h"

#include <algorithm>

namespace {

// Blocks that did not hold what was written, beyond which a plain run's failure looks less like
// worn cells than like a drive that keeps less than it claims.
constexpr std::int64_t FakeLikeMismatches = 64;

} // namespace

QString runTitle(const RunFigures& figures, RunKind kind) {
    std::int64_t percent = 0;
    if (kind == RunKind::Quick) {
        percent = static_cast<std::int64_t>(figures.quickDone * 100);
    } else if (bytesToTest(figures) <= 0) {
        return WindowCaption;
    } else if (kind == RunKind::Capacity) {
        percent = (figures.bytesTested + figures.bytesVerified) * 50 / bytesToTest(figures);
    } else {
        percent = figures.bytesTested * 100 / bytesToTest(figures);
    }
    // Space freed during the run can be tested too; the title never claims more than all.
    percent = std::min<std::int64_t>(100, percent);
    return QString("%1% - %2").arg(percent).arg(WindowCaption);
}

QString verdictTitle(VerdictKind verdict, bool likeAFake) {
    const QString word = QString::fromUtf8(verdictWord(verdict));
    const QString advice = likeAFake ? " - the Fake test tells whether the drive is a fake" : "";
    return QString("%1%2 - %3").arg(word, advice, WindowCaption);
}

bool looksFake(const RunFacts& facts) {
    return facts.errors >= FakeLikeMismatches;
}
