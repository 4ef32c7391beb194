#include "RunTitle.h"

#include "FormTexts.h"

#include <algorithm>

QString runTitle(const RunFigures& figures) {
    if (figures.bytesExpected <= 0) {
        return WindowCaption;
    }
    // Space freed during the run can be tested too; the title never claims more than all.
    const std::int64_t percent =
        std::min<std::int64_t>(100, figures.bytesTested * 100 / figures.bytesExpected);
    return QString("%1% - %2").arg(percent).arg(WindowCaption);
}
