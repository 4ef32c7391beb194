/*
 * Supplies one shared progress receiver that ignores every figure, for runs given none.
 */
#include "RunProgress.h"

namespace {

class NoProgress : public RunProgress {
public:
    void progressed(const RunFigures&) override {}
};

NoProgress noProgress;

} // namespace

RunProgress& progressOrNone(RunProgress* progress) {
    return progress != nullptr ? *progress : noProgress;
}
