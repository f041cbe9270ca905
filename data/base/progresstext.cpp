/*
 * Turns a run's progress into a share for a bar or a line of text, writing counts and sizes
 * through Regional's locale.
 */
#include "data/base/progresstext.h"

#include <QLocale>
#include <algorithm>

#include "data/base/regional.h"

namespace rp {

namespace {

QString size(qint64 bytes) {
    // One decimal, in units that grow by 1024.
    return Regional::locale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace

int progressPermille(const Progress& progress) {
    if (progress.total <= 0) return 0;
    const qint64 done = std::clamp<qint64>(progress.done, 0, progress.total);
    // Multiplied as double, so a large byte count cannot overflow. 4500 of 10000 gives 450.
    return int(double(done) * 1000 / double(progress.total));
}

QString progressAmount(const Progress& progress, ProgressUnit unit) {
    const QLocale& locale = Regional::locale();
    const bool total = progress.total > 0;
    switch (unit) {
        case ProgressUnit::Percent:
            // Whole percent, rounded down: 999 thousandths show as 99%.
            return total ? QStringLiteral("%1%").arg(progressPermille(progress) / 10) : QString();
        case ProgressUnit::Count:
            return total ? QStringLiteral("%1 de %2")
                               .arg(locale.toString(progress.done), locale.toString(progress.total))
                         : locale.toString(progress.done);
        case ProgressUnit::Bytes:
            return total ? QStringLiteral("%1 de %2").arg(size(progress.done), size(progress.total))
                         : size(progress.done);
    }
    return {};
}

QString progressLine(const Progress& progress, ProgressUnit unit) {
    const QString amount = progressAmount(progress, unit);
    // With no amount the step stands alone, so no colon trails after it.
    if (amount.isEmpty()) return progress.step;
    if (progress.step.isEmpty()) return amount;
    return progress.step + QStringLiteral(": ") + amount;
}

}  // namespace rp
