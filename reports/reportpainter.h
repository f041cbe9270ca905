#pragma once

#include <QPageLayout>
#include <QString>

#include "reports/reportdocument.h"

class QPainter;
class QPagedPaintDevice;

namespace rp {

// Draws laid-out pages. The same drawing serves the preview, the printer and
// the PDF file. The painter's origin is the corner of the paper and the
// margins are added here: devices keep their own margins in whole points or
// dots, which would move every item by a fraction of a millimetre.
class ReportPainter {
public:
    // A4 portrait with the report's margins, for the printer dialogs.
    static QPageLayout pageLayout(const PageSetup& setup);

    // Paints one page; the device's resolution turns millimetres into dots.
    static void paintPage(QPainter& painter, const ReportPage& page, const PageSetup& setup);

    // Every page, one after the other, starting on the device's current page.
    // The device paints from the corner of the paper (full page).
    static void paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& doc);

    // The report as a PDF file, written beside it and renamed into place: a
    // failure leaves no broken file and keeps the one that was there. Throws
    // Error with the reason when the file cannot be written.
    static void writePdf(const ReportDocument& doc, const QString& path);
};

}  // namespace rp
