// The on-screen preview: it opens over the laid-out pages, saves them as PDF,
// and the call returns when the window is closed.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>

#include "data/base/errors.h"
#include "data/tables/cursor.h"
#include "reports/relatorioanalitico.h"
#include "reports/relatoriosintetico.h"
#include "support/smalldisk.h"
#include "support/testinstall.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Polls the event loop for a modal window of type T and hands it to `action`
// once. Gives up after a few seconds, so a missing window fails the test
// instead of hanging it; stops when it goes out of scope.
template <typename T>
class WhenModal {
public:
    explicit WhenModal(std::function<void(T*)> action) : action_(std::move(action)) {
        clock_.start();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer_.stop();
                seen = true;
                action_(w);
            } else if (clock_.elapsed() > 10000) {
                timer_.stop();
            }
        });
        timer_.start();
    }

    bool seen = false;

private:
    std::function<void(T*)> action_;
    QTimer timer_;
    QElapsedTimer clock_;
};

class ReportPreview : public ::testing::Test {
protected:
    rp::test::TestInstall install;
    rp::WindowCursors& t = install.tabelas();

    void SetUp() override {
        for (int i = 0; i < 60; ++i) {
            t.Pedidos.append();
            t.Pedidos.setText(QStringLiteral("NUMERO"), QString::number(700 + i));
            t.Pedidos.setNumber(QStringLiteral("ORDEM"), i);
            t.Pedidos.setNumber(QStringLiteral("VLTOTAL"), 10);
            t.Pedidos.post();
        }
    }
};

TEST_F(ReportPreview, OpensOverThePagesAndReturnsWhenClosed) {
    rp::TRelSintetico rel(t);
    int pages = -1;
    qreal zoom = 0;
    QString zoomText;
    QPoint offCentre;
    bool hasSave = false;
    QString title;
    WhenModal<QPrintPreviewDialog> preview([&](QPrintPreviewDialog* dialog) {
        // Let the preview lay its pages out, take its first zoom, and the
        // window system place and size the window.
        QTest::qWait(400);
        if (auto* view = dialog->findChild<QPrintPreviewWidget*>()) {
            pages = view->pageCount();
            zoom = view->zoomFactor();
        }
        for (QComboBox* box : dialog->findChildren<QComboBox*>())
            if (box->isEditable()) zoomText = box->currentText();
        offCentre = dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
        if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
            dialog->screen()->grabWindow(0).save(
                QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR")).filePath("visualizacao.png"));
        for (QAction* a : dialog->findChild<QToolBar*>()->actions())
            hasSave = hasSave || a->text() == QStringLiteral("Salvar PDF");
        title = dialog->windowTitle();
        dialog->reject();
    });
    rel.preview(QStringLiteral("000012"), nullptr);

    ASSERT_TRUE(preview.seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(pages, 2);
    EXPECT_DOUBLE_EQ(zoom, 1.0);
    EXPECT_EQ(zoomText, QStringLiteral("100%"));
    EXPECT_LE(qAbs(offCentre.x()), 20) << offCentre.x();
    EXPECT_LE(qAbs(offCentre.y()), 40) << offCentre.y();
    EXPECT_TRUE(hasSave);
    EXPECT_EQ(title, QStringLiteral("Relação dos Pedidos Recebidos - Sintético"));
    // The preview reads the staged orders on its own: the window's cursor has not moved.
    EXPECT_FALSE(t.Pedidos.eof());
}

TEST_F(ReportPreview, SavePdfWritesTheReport) {
    rp::TRelAnalitico rel(t);
    rel.setPdfFolder(install.folder());
    const QString path = install.path(QStringLiteral("salvo.pdf"));
    bool triggered = false;
    QString suggestedFolder, suggestedName, savedIn, caption;
    WhenModal<QFileDialog> files([&](QFileDialog* dialog) {
        suggestedFolder = dialog->directory().absolutePath();
        if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            suggestedName = box->text();
        // Typed into the name box: selectFile skips the box while it has the
        // focus, and the dialog then takes the folder for the answer and stays open.
        dialog->setDirectory(install.folder());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(name, nullptr);
        if (name) name->setText(QStringLiteral("salvo.pdf"));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the name
    });
    WhenModal<QPrintPreviewDialog> preview([&](QPrintPreviewDialog* dialog) {
        for (QAction* a : dialog->findChild<QToolBar*>()->actions()) {
            if (a->text() != QStringLiteral("Salvar PDF")) continue;
            triggered = true;
            a->trigger();  // modal itself: returns once the file dialog is done
        }
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("SalvoEm"))) savedIn = label->text();
        caption = dialog->windowTitle();
        dialog->reject();
    });
    rel.preview(QStringLiteral("12"), nullptr);

    ASSERT_TRUE(preview.seen);
    ASSERT_TRUE(triggered);
    ASSERT_TRUE(files.seen);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-"));
    // Suggested in the work folder under a name that says what it is; where it went is shown.
    EXPECT_EQ(QDir(suggestedFolder), QDir(install.folder()));
    EXPECT_EQ(
        suggestedName,
        QStringLiteral("pedidos-000012-analitico-%1.pdf").arg(QDate::currentDate().toString("yyyy-MM-dd")));
    EXPECT_EQ(savedIn.trimmed(), QStringLiteral("Salvo em ") + QDir::toNativeSeparators(path));
    // The window says which report it is; the printed title stays the same for both.
    EXPECT_EQ(caption, QStringLiteral("Relação dos Pedidos Recebidos - Analítico"));
}

TEST_F(ReportPreview, ACodeThatIsNotANumberOpensNoPreview) {
    rp::TRelSintetico rel(t);
    WhenModal<QPrintPreviewDialog> preview([](QPrintPreviewDialog* dialog) { dialog->reject(); });
    EXPECT_THROW(rel.preview(QStringLiteral("0000AB"), nullptr), rp::ConversionError);
    // Give the poller the time it would need to find a window.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QApplication::processEvents();
    EXPECT_FALSE(preview.seen);
}

TEST_F(ReportPreview, SavePdfOnAFullDiskSaysWhyAndLeavesNoFile) {
    rp::test::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    disk.fill();
    rp::TRelAnalitico rel(t);
    const QString path = disk.filePath(QStringLiteral("salvo.pdf"));
    QString shown;
    // Each window is watched for from the moment it is due, so a slow machine does not use up the wait.
    std::unique_ptr<WhenModal<QFileDialog>> files;
    std::unique_ptr<WhenModal<QMessageBox>> message;
    WhenModal<QPrintPreviewDialog> preview([&](QPrintPreviewDialog* dialog) {
        files = std::make_unique<WhenModal<QFileDialog>>([&](QFileDialog* chooser) {
            message = std::make_unique<WhenModal<QMessageBox>>([&](QMessageBox* box) {
                shown = box->text();
                box->accept();
            });
            // Typed into the name box: selectFile skips the box while it has the
            // focus, and the dialog then takes the folder for the answer.
            chooser->setDirectory(disk.path());
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(name, nullptr);
            if (name) name->setText(QStringLiteral("salvo.pdf"));
            static_cast<QDialog*>(chooser)->accept();  // QFileDialog::accept checks the name
        });
        for (QAction* a : dialog->findChild<QToolBar*>()->actions())
            if (a->text() == QStringLiteral("Salvar PDF")) a->trigger();
        dialog->reject();
    });
    rel.preview(QStringLiteral("12"), nullptr);

    ASSERT_TRUE(files && files->seen);
    ASSERT_TRUE(message && message->seen);
    EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// The preview's tool tips and the print dialog are Qt's own, in Portuguese.
TEST_F(ReportPreview, PrintDialogAndToolTipsSpeakPortuguese) {
    rp::TRelSintetico rel(t);
    QStringList tips;
    QString printTitle;
    QStringList printButtons;
    WhenModal<QPrintDialog> print([&](QPrintDialog* dialog) {
        printTitle = dialog->windowTitle();
        for (QAbstractButton* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible()) printButtons << b->text().remove(u'&');
        if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
            dialog->grab().save(QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR")).filePath("imprimir.png"));
        dialog->reject();
    });
    WhenModal<QPrintPreviewDialog> preview([&](QPrintPreviewDialog* dialog) {
        QAction* printAction = nullptr;
        for (QAction* a : dialog->findChild<QToolBar*>()->actions()) {
            if (a->isSeparator() || a->toolTip().isEmpty()) continue;
            tips << a->toolTip();
            if (a->toolTip() == QStringLiteral("Imprimir")) printAction = a;
        }
        if (printAction) printAction->trigger();  // modal: returns once the print dialog is closed
        dialog->reject();
    });
    rel.preview(QStringLiteral("12"), nullptr);

    ASSERT_TRUE(preview.seen);
    EXPECT_TRUE(tips.contains(QStringLiteral("Próxima página"))) << tips.join(" | ").toStdString();
    EXPECT_TRUE(tips.contains(QStringLiteral("Configuração da página"))) << tips.join(" | ").toStdString();
    EXPECT_FALSE(tips.contains(QStringLiteral("Print")));
    ASSERT_TRUE(print.seen);
    EXPECT_EQ(printTitle, QStringLiteral("Imprimir"));
    EXPECT_TRUE(printButtons.contains(QStringLiteral("Cancelar"))) << printButtons.join(" | ").toStdString();
}

}  // namespace
