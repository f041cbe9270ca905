#pragma once

#include <QFont>
#include <QString>

#include "reports/reportdocument.h"

namespace rp {

// Text measured the way it is painted: the same QFont (Arial, which fontconfig
// gives as the metric-compatible Liberation Sans), without hinting, at a fixed
// 1200 dpi, so the widths do not depend on the screen or the printer.
class TextMeasure {
public:
    static constexpr double kDpi = 1200.0;

    static QFont font(const ReportFont& style);
    static double widthMm(const ReportFont& style, const QString& text);
    static double lineHeightMm(const ReportFont& style);

    // The first line of the text word-wrapped into widthMm: as many whole words
    // as fit, and at least the first word, however wide.
    static QString firstLine(const ReportFont& style, const QString& text, double widthMm);
};

}  // namespace rp
