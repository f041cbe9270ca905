#pragma once

#include <QString>

#include "reports/reportdocument.h"

class QWidget;

namespace rp {

// The on-screen preview of laid-out pages: A4 at 100 %, paging, zoom,
// printer set-up and printing are those of Qt's preview dialog; "Salvar PDF"
// writes the same pages to a file the operator chooses, and says where.
class ReportPreview {
public:
    static constexpr const char* kSavePdfText = "Salvar PDF";

    // Modal: returns when the preview window is closed. caption is the
    // window's title; pdfPath the file "Salvar PDF" suggests (folder and name).
    static void exec(const ReportDocument& doc, QWidget* parent, const QString& caption = {},
                     const QString& pdfPath = {});
};

}  // namespace rp
