#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <Qt>

namespace rp {

// The laid-out pages of a report: plain data, read by the painter and by the tests.
// Every length is in millimetres.

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;

    bool operator==(const ReportFont&) const = default;
};

struct PageSetup {
    QSizeF paper{210.0, 297.0};  // A4 portrait
    QMarginsF margins{10.0, 10.0, 10.0, 10.0};

    double printableWidth() const { return paper.width() - margins.left() - margins.right(); }
    double printableHeight() const { return paper.height() - margins.top() - margins.bottom(); }
};

struct PlacedItem {
    enum class Kind { Text, Rectangle };

    Kind kind = Kind::Text;
    QString band;  // the band that placed it: "cabecalho", "detalhe", "itens", "rodape"
    QString name;  // the item: a field name ("NUMERO"), or "titulo", "moldura", ...
    QRectF rect;   // from the top left corner of the printable area (inside the margins)
    QString text;  // exactly what prints: the first line only
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct ReportPage {
    QVector<PlacedItem> items;
};

struct ReportDocument {
    QString title;
    PageSetup setup;
    QVector<ReportPage> pages;
};

}  // namespace rp
