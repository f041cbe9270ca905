#include "reports/reportpreview.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>

#include "data/base/errors.h"
#include "reports/reportpainter.h"

namespace rp {

namespace {

// Where the last PDF went, shown in the preview's tool bar.
void savePdf(const ReportDocument& doc, QWidget* parent, const QString& suggested, QLabel* saved) {
    // Qt's own dialog, so the choice works the same on every desktop.
    QFileDialog dialog(parent, QString::fromLatin1(ReportPreview::kSavePdfText),
                       suggested.isEmpty() ? QDir::homePath() : suggested, QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    try {
        ReportPainter::writePdf(doc, path);
        if (saved) {
            saved->setText(QStringLiteral("  Salvo em %1").arg(QDir::toNativeSeparators(path)));
            saved->setToolTip(QDir::toNativeSeparators(path));
        }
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

// The zoom box in the regional form ("54,0%", "100%"), as the rest of the
// program writes numbers; what the operator types there is read the same way.
void regionalZoomBox(QPrintPreviewDialog& dialog, QPrintPreviewWidget& view) {
    QComboBox* box = nullptr;
    for (QComboBox* b : dialog.findChildren<QComboBox*>())
        if (b->isEditable()) box = b;
    if (!box || !box->lineEdit()) return;
    QLineEdit* edit = box->lineEdit();
    const auto shown = [](double percent) {
        const QLocale locale;
        const bool whole = qAbs(percent - qRound(percent)) < 0.05;
        return (whole ? locale.toString(qRound(percent)) : locale.toString(percent, 'f', 1)) + u'%';
    };
    // Qt writes its values the C way ("12.5%", "54.0%").
    const auto cValue = [](QString text, bool* ok) { return text.remove(u'%').trimmed().toDouble(ok); };
    for (int i = 0; i < box->count(); ++i) {
        bool ok = false;
        const double v = cValue(box->itemText(i), &ok);
        if (ok) box->setItemText(i, shown(v));
    }
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, shown, cValue](const QString& text) {
        bool ok = false;
        const double v = cValue(text, &ok);
        if (!ok || !text.contains(u'.')) return;
        const QSignalBlocker block(edit);
        edit->setText(shown(v));
    });
    const auto apply = [&view](QString text) {
        bool ok = false;
        const double v = QLocale().toDouble(text.remove(u'%').trimmed(), &ok);
        if (!ok || v <= 0) return;
        view.setZoomMode(QPrintPreviewWidget::CustomZoom);
        view.setZoomFactor(v / 100.0);
    };
    QObject::connect(edit, &QLineEdit::editingFinished, &view, [edit, apply] { apply(edit->text()); });
    QObject::connect(box, &QComboBox::textActivated, &view, apply);
    edit->setText(shown(view.zoomFactor() * 100.0));
}

// Opens at 100 % once the window is up: the dialog fits the page to its width
// whenever it lays the pages out before that.
class ActualSizeOnShow : public QObject {
public:
    ActualSizeOnShow(QPrintPreviewDialog& dialog, QPrintPreviewWidget& view)
        : QObject(&dialog), dialog_(dialog), view_(view) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && !done_) {
            done_ = true;
            QTimer::singleShot(0, &view_, [this] {
                showActualSize(dialog_, view_);
                regionalZoomBox(dialog_, view_);
            });
        }
        return false;
    }

private:
    QPrintPreviewDialog& dialog_;
    QPrintPreviewWidget& view_;
    bool done_ = false;
};

}  // namespace

void ReportPreview::exec(const ReportDocument& doc, QWidget* parent, const QString& caption,
                         const QString& pdfPath) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ReportPainter::pageLayout(doc.setup));
    printer.setFullPage(true);  // the painter adds the margins itself
    printer.setDocName(doc.title);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPaperSource(QPrinter::Auto);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(caption.isEmpty() ? doc.title : caption);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&doc](QPrinter* target) {
        QPainter painter(target);
        ReportPainter::paintDocument(painter, *target, doc);
    });

    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
        toolBar->addSeparator();
        QAction* save = toolBar->addAction(QString::fromLatin1(kSavePdfText));
        save->setToolTip(QStringLiteral("Salvar o relatório em PDF"));
        auto* saved = new QLabel(toolBar);
        saved->setObjectName(QStringLiteral("SalvoEm"));
        toolBar->addWidget(saved);
        QObject::connect(save, &QAction::triggered, &dialog,
                         [&doc, &dialog, pdfPath, saved] { savePdf(doc, &dialog, pdfPath, saved); });
    }

    // The dialog starts at "fit width"; the report opens at its real size.
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) new ActualSizeOnShow(dialog, *view);
    // In the middle of the screen, nearly filling it; maximised where the
    // window manager does that (without one, the request alone would leave
    // the window in the corner).
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(), QSize(area.width() * 9 / 10, area.height() * 9 / 10));
        frame.moveCenter(area.center());
        dialog.setGeometry(frame);
    } else {
        dialog.resize(900, 700);
    }
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

}  // namespace rp
