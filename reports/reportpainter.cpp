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

void ReportPainter::setUpDevice(QPagedPaintDevice& device, const PageSetup& setup) {
    const QPageLayout layout(QPageSize(setup.paper, QPageSize::Millimeter), QPageLayout::Portrait,
                             setup.margins, QPageLayout::Millimeter);
    device.setPageLayout(layout);
}

void ReportPainter::paintPage(QPainter& painter, const ReportPage& page) {
    const QPaintDevice* device = painter.device();
    const double dotsX = device->logicalDpiX() / 25.4;
    const double dotsY = device->logicalDpiY() / 25.4;
    const auto toDots = [&](const QRectF& mm) {
        return QRectF(mm.x() * dotsX, mm.y() * dotsY, mm.width() * dotsX, mm.height() * dotsY);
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
                         int(item.alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip, item.text);
    }
    painter.restore();
}

void ReportPainter::paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& doc) {
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) device.newPage();
        paintPage(painter, doc.pages.at(i));
    }
}

void ReportPainter::writePdf(const ReportDocument& doc, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(int(TextMeasure::kDpi));
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Receber Pedidos"));
    setUpDevice(writer, doc.setup);

    QPainter painter;
    if (!painter.begin(&writer)) throw Error(QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
    paintDocument(painter, writer, doc);
    if (!painter.end()) throw Error(QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
}

}  // namespace rp
