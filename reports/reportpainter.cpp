#include "reports/reportpainter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "data/base/errors.h"
#include "data/base/replacingfile.h"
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
    const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const auto failed = [&where](const QString& reason) {
        return Error(
            QStringLiteral("Não foi possível gravar o arquivo %1. Verifique o espaço livre em disco e "
                           "as permissões da pasta e tente de novo (%2)")
                .arg(where, reason));
    };
    // The pages go to a file beside the target that takes its name only once
    // every write, the flush and the close have succeeded: a full disk must
    // not leave a broken PDF under the name the operator asked for, nor
    // destroy the one that was there.
    ReplacingFile file(path);
    if (!file.open()) throw failed(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(int(TextMeasure::kDpi));
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Receber Pedidos"));
        // No device margins: the origin stays on the corner of the paper.
        writer.setPageLayout(QPageLayout(QPageSize(doc.setup.paper, QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));

        QPainter painter;
        if (!painter.begin(&writer)) throw failed(file.errorString());
        paintDocument(painter, writer, doc);
        if (!painter.end()) throw failed(file.errorString());
    }
    // The device remembers a write that failed on the way and then refuses to commit.
    if (!file.commit()) throw failed(file.errorString());
}

}  // namespace rp
