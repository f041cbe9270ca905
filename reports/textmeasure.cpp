#include "reports/textmeasure.h"

#include <QFontMetricsF>
#include <QImage>

namespace rp {

namespace {

// A paint device whose only purpose is its resolution: QFontMetricsF scales by it.
const QImage& measuringDevice() {
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(TextMeasure::kDpi / 0.0254);
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return image;
}

double toMm(qreal dots) {
    return dots * 25.4 / TextMeasure::kDpi;
}

}  // namespace

QFont TextMeasure::font(const ReportFont& style) {
    QFont f(style.family);
    f.setPointSizeF(style.pointSize);
    f.setBold(style.bold);
    // Hinted widths change with the resolution; the design widths are the same everywhere.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

double TextMeasure::widthMm(const ReportFont& style, const QString& text) {
    return toMm(QFontMetricsF(font(style), &measuringDevice()).horizontalAdvance(text));
}

double TextMeasure::lineHeightMm(const ReportFont& style) {
    return toMm(QFontMetricsF(font(style), &measuringDevice()).height());
}

QString TextMeasure::firstLine(const ReportFont& style, const QString& text, double widthMm) {
    const QFontMetricsF metrics(font(style), &measuringDevice());
    const auto fits = [&](const QString& s) { return toMm(metrics.horizontalAdvance(s)) <= widthMm + 1e-9; };
    if (fits(text)) return text;

    // Break after the last blank that keeps the line inside the item; the
    // blanks at the break belong to neither line. A first word wider than the
    // item has no place to break: it stays whole, since a cut number or code
    // would print a different value.
    QString line;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char(' ')) continue;
        QString candidate = text.left(i);
        while (candidate.endsWith(QLatin1Char(' '))) candidate.chop(1);
        if (candidate.isEmpty() || candidate.size() == line.size()) continue;
        if (!line.isEmpty() && !fits(candidate)) break;
        line = candidate;
        if (!fits(line)) break;
    }
    return line;
}

}  // namespace rp
