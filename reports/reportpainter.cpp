#include "reports/reportpainter.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "data/errors.h"
#include "reports/textmeasure.h"

namespace rp {

namespace {

// A quarter of a millimetre: the hairline of a frame on paper.
constexpr double kFramePenMm = 0.25;

}  // namespace

QPageLayout ReportPainter::pageLayout(const PageSetup& setup) {
    return QPageLayout(QPageSize(setup.paper, QPageSize::Millimeter), QPageLayout::Portrait, setup.margins,
                       QPageLayout::Millimeter);
}

void ReportPainter::paintPage(QPainter& painter, const ReportPage& page, const PageSetup& setup) {
    const QPaintDevice* device = painter.device();
    const double dotsX = device->logicalDpiX() / 25.4;
    const double dotsY = device->logicalDpiY() / 25.4;
    const double left = setup.margins.left();
    const double top = setup.margins.top();
    const auto toDots = [&](const QRectF& mm) {
        return QRectF((left + mm.x()) * dotsX, (top + mm.y()) * dotsY, mm.width() * dotsX,
                      mm.height() * dotsY);
    };

    painter.save();
    for (const PlacedItem& item : page.items) {
        if (item.kind == PlacedItem::Kind::Rectangle) {
            QPen pen(Qt::black);
            pen.setWidthF(kFramePenMm * dotsX);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toDots(item.rect));
            continue;
        }
        if (item.text.isEmpty()) continue;
        // The font's point size is turned into dots by the device itself.
        painter.setFont(QFont(TextMeasure::font(item.font), device));
        painter.setPen(Qt::black);
        // The text was already cut to what the item holds; a centred title a
        // hair wider than its box must not lose its ends.
        painter.drawText(toDots(item.rect),
                         int(item.alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip,
                         item.text);
    }
    painter.restore();
}

void ReportPainter::paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& doc) {
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) device.newPage();
        paintPage(painter, doc.pages.at(i), doc.setup);
    }
}

void ReportPainter::writePdf(const ReportDocument& doc, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(int(TextMeasure::kDpi));
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Receber Pedidos"));
    // No device margins: the origin stays on the corner of the paper.
    writer.setPageLayout(QPageLayout(QPageSize(doc.setup.paper, QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(), QPageLayout::Millimeter));

    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
    paintDocument(painter, writer, doc);
    if (!painter.end()) throw Error(QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
}

}  // namespace rp
