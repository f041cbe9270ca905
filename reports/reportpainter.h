#pragma once

#include <QString>

#include "reports/reportdocument.h"

class QPainter;
class QPagedPaintDevice;

namespace rp {

// Draws laid-out pages. The same drawing serves the preview, the printer and
// the PDF file; each device is set to A4 with the report's margins and the
// painter's origin is the top left corner of the printable area.
class ReportPainter {
public:
    // Gives the device the report's page size, orientation and margins.
    static void setUpDevice(QPagedPaintDevice& device, const PageSetup& setup);

    // Paints one page; the device's resolution turns millimetres into dots.
    static void paintPage(QPainter& painter, const ReportPage& page);

    // Every page, one after the other, starting on the device's current page.
    static void paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& doc);

    // The report as a PDF file. Throws Error when the file cannot be written.
    static void writePdf(const ReportDocument& doc, const QString& path);
};

}  // namespace rp
