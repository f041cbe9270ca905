#include "reports/reportpreview.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsView>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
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

// 100 % with neither "fit" button pressed. The dialog's two fit buttons are
// the first checkable actions of its toolbar and share one exclusive group;
// it treats that group turned non-exclusive, both unchecked, as "not
// fitting", exactly as after its own zoom buttons.
void showActualSize(QPrintPreviewDialog& dialog, QPrintPreviewWidget& view) {
    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
        QList<QAction*> checkable;
        for (QAction* a : toolBar->actions())
            if (a->isCheckable()) checkable.append(a);
        QActionGroup* fit = checkable.size() >= 2 ? checkable.at(0)->actionGroup() : nullptr;
        if (fit && fit == checkable.at(1)->actionGroup() && fit->actions().size() == 2) {
            fit->setExclusive(false);
            for (QAction* a : fit->actions()) a->setChecked(false);
        }
    }
    view.setZoomMode(QPrintPreviewWidget::CustomZoom);
    view.setZoomFactor(1.0);
    // Zooming keeps the middle of the page in view; the reader starts at its top.
    if (auto* scroller = view.findChild<QGraphicsView*>()) {
        QScrollBar* bar = scroller->verticalScrollBar();
        bar->setValue(bar->minimum());
    }
}

}  // namespace

void ReportPreview::exec(const ReportDocument& doc, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ReportPainter::pageLayout(doc.setup));
    printer.setFullPage(true);  // the painter adds the margins itself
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
        QTimer::singleShot(0, view, [view, &dialog] { showActualSize(dialog, *view); });
    }
    dialog.resize(900, 700);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

}  // namespace rp
