#include "reports/reportpreview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>

#include "data/errors.h"
#include "reports/reportpainter.h"

namespace rp {

namespace {

void savePdf(const ReportDocument& doc, QWidget* parent) {
    // Qt's own dialog, so the choice works the same on every desktop.
    QFileDialog dialog(parent, QString::fromLatin1(ReportPreview::kSavePdfText), QDir::homePath(),
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    try {
        ReportPainter::writePdf(doc, dialog.selectedFiles().constFirst());
    } catch (const Error& e) {
        QMessageBox::critical(parent, QStringLiteral("Receber Pedidos"), e.text());
    }
}

}  // namespace

void ReportPreview::exec(const ReportDocument& doc, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    ReportPainter::setUpDevice(printer, doc.setup);
    printer.setDocName(doc.title);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPaperSource(QPrinter::Auto);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(doc.title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&doc](QPrinter* target) {
        QPainter painter(target);
        ReportPainter::paintDocument(painter, *target, doc);
    });

    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
        toolBar->addSeparator();
        QAction* save = toolBar->addAction(QString::fromLatin1(kSavePdfText));
        save->setToolTip(QString::fromLatin1(kSavePdfText));
        QObject::connect(save, &QAction::triggered, &dialog, [&doc, &dialog] { savePdf(doc, &dialog); });
    }

    // The dialog starts at "fit width"; the report opens at its real size.
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        QTimer::singleShot(0, view, [view] {
            view->setZoomMode(QPrintPreviewWidget::CustomZoom);
            view->setZoomFactor(1.0);
        });
    }
    dialog.resize(900, 700);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

}  // namespace rp
