// The received-orders window: its grids follow the staging cursors, edits are
// stored when the row is left, and its buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/installation/demodata.h"
#include "data/windowcursors.h"
#include "fixtures/import/salesfixture.h"
#include "import/importrun.h"
#include "posting/checkrun.h"
#include "review/datagrid.h"
#include "review/resultadoimportacao.h"
#include "support/geradorvendas.h"
#include "support/testinstall.h"
#include "ui/progressdialog.h"

using namespace rp;
using rp::test::ite;
using rp::test::obs;
using rp::test::ped;

namespace {

// Answers the next message box (OK unless told) and keeps what it showed;
// then, if given, goes on to answer the box after it.
struct SeenBox {
    bool seen = false;
    QString title, text, informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

void answerNextBox(SeenBox* seen, QMessageBox::StandardButton answer = QMessageBox::Ok,
                   std::function<void()> then = {}, int attempts = 200) {
    QTimer::singleShot(10, [seen, answer, then, attempts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (attempts > 0) answerNextBox(seen, answer, then, attempts - 1);
            return;
        }
        seen->seen = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->informative = box->informativeText();
        seen->icon = box->icon();
        if (QAbstractButton* b = box->button(answer)) b->click();
        if (then) then();
    });
}

class ReviewWindowTest : public ::testing::Test {
protected:
    test::TestInstall inst;
    std::unique_ptr<TFResultadoImportacao> window;
    QString representante = QStringLiteral("000123");

    // The back office knows every product (in the field's whole width, as the
    // device sends them), client and payment form, and the totals add up: no
    // problem is left; the window is shown again on it.
    void backOfficeKnowsEverything() {
        for (const char* p : {"P-A", "P-B", "P-C"})
            inst.exec("RETAGUARDA", "INSERT INTO Acadprod (CODIGO) VALUES (?)",
                      {QString(p).leftJustified(20)});
        inst.exec("RETAGUARDA", "INSERT INTO Acadclie (CODIGO) VALUES ('C00002')");
        inst.exec("RETAGUARDA", "INSERT INTO Acadfpgt (CODIGO) VALUES ('F00001')");
        inst.exec("RECEBER", "UPDATE Pedidos SET VLTOTAL = 35 WHERE NUMERO = '000001'");
        inst.exec("RECEBER", "UPDATE Pedidos SET VLTOTAL = 120 WHERE NUMERO = '000002'");
        inst.tabelas().Pedidos.refresh();
        window->hide();
        window->show();
    }

    void SetUp() override {
        inst.exec("RETAGUARDA", "INSERT INTO Acadclie (CODIGO, CIDADE) VALUES ('C00001', 'Porto Alegre')");
        test::writeSalesFile(QDir(inst.workFolder()).filePath("VENDAS000123.txt"),
                             {ped("000001", "C00001", "F00001", "1", "15/12/2026", "1234,5"),
                              ped("000002", "C00002", "F00001", "2", "16/12/2026", "88,9"),
                              ite("000001", "P-A", "2", "20"), ite("000001", "P-B", "1,5", "15"),
                              ite("000002", "P-C", "12", "120"), obs("000001", {"Entregar cedo"})});
        ImportRun run(inst.databases(), inst.workFolder(), {});
        ASSERT_TRUE(run.run("000123"));
        // As the import run leaves them before it shows the window.
        inst.tabelas().Pedidos.first();
        inst.tabelas().Itens.first();
        window = std::make_unique<TFResultadoImportacao>(inst.tabelas(), [this] { return representante; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QTableView* grid(const char* name) { return window->findChild<QTableView*>(name); }
    QString cell(const char* name, int row, int column) {
        QTableView* g = grid(name);
        return g->model()->data(g->model()->index(row, column)).toString();
    }
    void click(QTableView* g, int row, int column) {
        const QRect r = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();  // as the event loop runs between two clicks of the operator
    }
    // Types a new value into a cell and presses Enter: the cursor holds it, pending.
    void edit(QTableView* g, int row, int column, const QString& value) {
        click(g, row, column);
        g->edit(g->model()->index(row, column));
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(value);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits the editor through a queued call
    }
    QString storedName(const QString& numero) {
        return inst.scalar("RECEBER", "SELECT NOMECLIENTE FROM Pedidos WHERE NUMERO = ?", {numero})
            .toString();
    }
    QToolButton* button(const char* name) { return window->findChild<QToolButton*>(name); }
    // As the operator types into the current cell: the first key opens the editor.
    void typeIntoCell(QTableView* g, const QString& text) {
        QCoreApplication::processEvents();  // as the event loop runs between two keys
        QTest::keyClick(g, text.at(0).toLatin1());
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

TEST_F(ReviewWindowTest, LaysOutTheStagedOrdersAndTheirItems) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pedidos Recebidos"));
    QTableView* pedidos = grid("DBGrid1");
    QTableView* itens = grid("DBGrid2");
    ASSERT_TRUE(pedidos && itens);
    EXPECT_EQ(pedidos->geometry(), QRect(8, 33, 545, 161));
    EXPECT_EQ(itens->geometry(), QRect(8, 234, 545, 161));
    const QStringList titles = {"Pedido", "Data", "Hora", "Nome do Cliente", "Total Pedido", "Cidade"};
    // At the window's own size every column is in sight, "Cidade" and "Total
    // R$" too: the name, the city and the description give up what is
    // missing; the others keep their widths.
    const QList<int> widths = {47, 69, 36, 279, 75, 160};
    for (int i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(pedidos->model()->headerData(i, Qt::Horizontal).toString(), titles[i]);
        if (i == 3 || i == 5)
            EXPECT_LT(pedidos->columnWidth(i), widths[i]) << i;
        else
            EXPECT_EQ(pedidos->columnWidth(i), widths[i]) << i;
    }
    EXPECT_EQ(itens->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    EXPECT_LT(itens->columnWidth(1), 309);
    EXPECT_EQ(itens->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Total R$"));
    for (QTableView* g : {pedidos, itens}) {
        const int last = g->model()->columnCount() - 1;
        const int room = g->width() - 2 * g->frameWidth() - g->verticalScrollBar()->sizeHint().width();
        EXPECT_LE(g->columnViewportPosition(last) + g->columnWidth(last), room)
            << g->objectName().toStdString();
        EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0) << g->objectName().toStdString();
    }
    EXPECT_TRUE(pedidos->font().bold());
    EXPECT_EQ(pedidos->font().pointSize(), 9);

    ASSERT_EQ(pedidos->model()->rowCount(), 2);
    EXPECT_EQ(cell("DBGrid1", 0, 0), "000001");
    EXPECT_EQ(cell("DBGrid1", 0, 1), "15/12/2026");
    EXPECT_EQ(cell("DBGrid1", 0, 4), "1.234,50");
    EXPECT_EQ(cell("DBGrid1", 0, 5).trimmed(), "Porto Alegre");
    ASSERT_EQ(itens->model()->rowCount(), 2);
    EXPECT_EQ(cell("DBGrid2", 1, 2), "1,500");
    EXPECT_EQ(pedidos->currentIndex().row(), 0);

    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton4", "SpeedButton3"}) {
        QToolButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << name;
    }
    EXPECT_EQ(button("SpeedButton1")->geometry(), QRect(9, 400, 84, 63));
    EXPECT_EQ(button("SpeedButton3")->geometry(), QRect(469, 400, 85, 63));
}

TEST_F(ReviewWindowTest, ChoosingAnotherOrderShowsItsItemsAtOnce) {
    click(grid("DBGrid1"), 1, 0);
    EXPECT_EQ(inst.tabelas().Pedidos.text("NUMERO"), "000002");
    ASSERT_EQ(grid("DBGrid2")->model()->rowCount(), 1);
    EXPECT_EQ(cell("DBGrid2", 0, 0).trimmed(), "P-C");
    EXPECT_EQ(cell("DBGrid2", 0, 4), "120,00");

    // And the keyboard moves the cursor the same way.
    QTest::keyClick(grid("DBGrid1"), Qt::Key_Up);
    EXPECT_EQ(inst.tabelas().Pedidos.text("NUMERO"), "000001");
    EXPECT_EQ(grid("DBGrid2")->model()->rowCount(), 2);
}

TEST_F(ReviewWindowTest, AnEditIsStoredWhenItsRowIsLeft) {
    edit(grid("DBGrid1"), 0, 3, "Nome Corrigido");
    EXPECT_EQ(storedName("000001").trimmed(), "Cliente C00001");  // still pending
    click(grid("DBGrid1"), 1, 3);
    EXPECT_EQ(storedName("000001"), "Nome Corrigido");
    EXPECT_EQ(cell("DBGrid1", 0, 3), "Nome Corrigido");

    // An item: a decimal comma, stored once another item is chosen.
    click(grid("DBGrid1"), 0, 0);
    edit(grid("DBGrid2"), 0, 2, "3,25");
    click(grid("DBGrid2"), 1, 2);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT QUANTIDADE FROM Itens WHERE PRODUTO LIKE 'P-A%'").toDouble(),
              3.25);
}

TEST_F(ReviewWindowTest, AValueThatDoesNotConvertIsRefusedWithItsMessage) {
    SeenBox box;
    answerNextBox(&box);
    edit(grid("DBGrid2"), 0, 2, "muito");
    for (int i = 0; i < 300 && !box.seen; ++i) QTest::qWait(10);
    ASSERT_TRUE(box.seen);
    // The column as the grid shows it; no period added after the closing quote.
    EXPECT_EQ(box.text, "'muito' não é um número válido para a coluna \"Quant.\"");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT QUANTIDADE FROM Itens WHERE PRODUTO LIKE 'P-A%'").toDouble(),
              2.0);

    // The editor is open again on that cell with what was typed, to be corrected.
    QTableView* itens = grid("DBGrid2");
    QLineEdit* editor = nullptr;
    for (int i = 0; i < 100 && !editor; ++i) {
        QTest::qWait(10);
        editor = itens->viewport()->findChild<QLineEdit*>();
    }
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "muito");
    EXPECT_EQ(itens->currentIndex(), itens->model()->index(0, 2));
    editor->setText("4,5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    click(itens, 1, 2);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT QUANTIDADE FROM Itens WHERE PRODUTO LIKE 'P-A%'").toDouble(),
              4.5);
}

// Esc cancels a cell edit and nothing else: the window stays, the staged row is as it was.
TEST_F(ReviewWindowTest, EscCancelsTheCellEditAndLeavesTheWindowOpen) {
    QTableView* pedidos = grid("DBGrid1");
    click(pedidos, 0, 3);
    QTest::keyClick(pedidos, Qt::Key_X);  // any key opens the editor
    auto* editor = pedidos->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());
    QTest::keyClick(pedidos, Qt::Key_Escape);  // not editing now
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(cell("DBGrid1", 0, 3).trimmed(), "Cliente C00001");
    click(pedidos, 1, 3);
    EXPECT_EQ(storedName("000001").trimmed(), "Cliente C00001");
}

// Insert, or Down on the last row, starts a new row: stored when left with
// something typed in it, dropped when left empty. An item takes the order's
// NUMERO and SEQ.
TEST_F(ReviewWindowTest, RowsAreAppendedAndInsertedFromTheKeyboard) {
    QTableView* pedidos = grid("DBGrid1");
    QTableView* itens = grid("DBGrid2");
    const auto count = [this](const char* sql) { return inst.scalar("RECEBER", sql).toInt(); };

    // Left empty: dropped.
    click(pedidos, 1, 3);
    QTest::keyClick(pedidos, Qt::Key_Down);
    EXPECT_EQ(pedidos->model()->rowCount(), 3);
    EXPECT_EQ(pedidos->currentIndex().row(), 2);
    QTest::keyClick(pedidos, Qt::Key_Up);
    EXPECT_EQ(pedidos->model()->rowCount(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pedidos"), 2);

    // Insert, a value typed, the row left: stored, and it stays where it was
    // entered (the last row) until the window is shown again.
    click(pedidos, 0, 3);
    QTest::keyClick(pedidos, Qt::Key_Insert);
    ASSERT_EQ(pedidos->model()->rowCount(), 3);
    ASSERT_EQ(pedidos->currentIndex().row(), 2);
    pedidos->setCurrentIndex(pedidos->model()->index(2, 0));
    typeIntoCell(pedidos, "000777");
    EXPECT_EQ(cell("DBGrid1", 2, 0), "000777");
    click(pedidos, 0, 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pedidos WHERE NUMERO = '000777'"), 1);
    EXPECT_EQ(pedidos->model()->rowCount(), 3);
    EXPECT_EQ(inst.tabelas().Pedidos.text("NUMERO"), cell("DBGrid1", pedidos->currentIndex().row(), 0));
    EXPECT_EQ(cell("DBGrid1", 2, 0), "000777");
    edit(pedidos, 2, 3, "Cliente digitado");  // an edit keeps it there too
    click(pedidos, 1, 3);
    EXPECT_EQ(cell("DBGrid1", 2, 0), "000777");
    EXPECT_EQ(cell("DBGrid1", 2, 3).trimmed(), "Cliente digitado");
    EXPECT_EQ(inst.tabelas().Pedidos.text("NUMERO"), "000002");
    // Shown again, the window lists it in the staging's order (no SEQ: first).
    window->hide();
    window->show();
    EXPECT_EQ(cell("DBGrid1", 0, 0), "000777");

    // An item added under order 000002 belongs to it.
    int row2 = -1;
    for (int r = 0; r < pedidos->model()->rowCount(); ++r)
        if (cell("DBGrid1", r, 0) == "000002") row2 = r;
    ASSERT_GE(row2, 0);
    click(pedidos, row2, 0);
    ASSERT_EQ(itens->model()->rowCount(), 1);
    click(itens, 0, 0);
    QTest::keyClick(itens, Qt::Key_Down);  // on the last item
    ASSERT_EQ(itens->model()->rowCount(), 2);
    typeIntoCell(itens, "P-NOVO");
    click(itens, 0, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Itens WHERE PRODUTO = 'P-NOVO' AND NUMERO = '000002' AND "
                    "SEQ = (SELECT SEQ FROM Pedidos WHERE NUMERO = '000002')"),
              1);
    EXPECT_EQ(itens->model()->rowCount(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Itens"), 4);
}

// The four buttons keep taking no focus and are pressed with Alt and four distinct letters.
TEST_F(ReviewWindowTest, ButtonsHaveDistinctAltShortcuts) {
    QSet<QChar> letters;
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton4", "SpeedButton3"}) {
        const QString text = button(name)->text();
        const qsizetype amp = text.indexOf(u'&');
        ASSERT_GE(amp, 0) << name;
        letters.insert(text.at(amp + 1).toLower());
        EXPECT_EQ(QString(text).remove(u'&'),
                  QStringList({"Atualizar", "Sintético", "Analítico", "Cancelar"})[int(letters.size()) - 1]);
    }
    EXPECT_EQ(letters.size(), 4);
    EXPECT_FALSE(grid("DBGrid1")->accessibleName().isEmpty());

    // Posting from the keyboard alone: Alt+A, the confirmation (all of them), the completion box.
    SeenBox confirmation, done;
    answerNextBox(&confirmation, QMessageBox::YesToAll, [&done] { answerNextBox(&done); });
    QTest::keyClick(grid("DBGrid1"), Qt::Key_A, Qt::AltModifier);
    for (int i = 0; i < 300 && !done.seen; ++i) QTest::qWait(10);
    ASSERT_TRUE(done.seen);
    EXPECT_TRUE(done.text.startsWith("Atualização Concluida!"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 2);
}

TEST_F(ReviewWindowTest, AltCClosesLikeCancelar) {
    QTest::keyClick(grid("DBGrid1"), Qt::Key_C, Qt::AltModifier);
    for (int i = 0; i < 100 && window->isVisible(); ++i) QTest::qWait(10);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

// Larger, the grids take the room; at its own size the layout is the one above.
// Each showing starts at the first column.
TEST_F(ReviewWindowTest, GridsGrowWithTheWindowAndStartAtTheFirstColumn) {
    const QSize own = window->size();
    window->resize(own + QSize(240, 200));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid("DBGrid1")->geometry(), QRect(8, 33, 545 + 240, 161 + 100));
    EXPECT_EQ(grid("DBGrid2")->geometry(), QRect(8, 234 + 100, 545 + 240, 161 + 100));
    EXPECT_EQ(button("SpeedButton1")->geometry(), QRect(9, 600, 84, 63));
    EXPECT_EQ(button("SpeedButton3")->geometry(), QRect(469 + 240, 600, 85, 63));
    if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
        window->grab().save(
            QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR")).filePath("pedidos_recebidos_ampliada.png"));
    window->resize(own);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid("DBGrid1")->geometry(), QRect(8, 33, 545, 161));
    EXPECT_EQ(grid("DBGrid2")->geometry(), QRect(8, 234, 545, 161));
    EXPECT_EQ(button("SpeedButton3")->geometry(), QRect(469, 400, 85, 63));

    QTableView* pedidos = grid("DBGrid1");
    pedidos->setColumnWidth(3, 600);  // widened by the operator past the grid's edge
    QCoreApplication::processEvents();
    pedidos->horizontalScrollBar()->setValue(pedidos->horizontalScrollBar()->maximum());
    ASSERT_GT(pedidos->horizontalScrollBar()->value(), 0);
    window->hide();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(pedidos->horizontalScrollBar()->value(), 0);
}

TEST_F(ReviewWindowTest, CtrlDeleteDeletesTheOrderAfterAConfirmation) {
    click(grid("DBGrid1"), 1, 0);
    // Qt's own buttons speak Portuguese.
    QStringList buttons;
    QTimer::singleShot(5, [&buttons] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* button : b->buttons()) buttons << button->text().remove(u'&');
            if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
                b->grab().save(QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR")).filePath("confirmacao.png"));
        }
    });
    SeenBox box;
    answerNextBox(&box);
    QTest::keyClick(grid("DBGrid1"), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, "Excluir registro?");
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancelar", "OK"}));
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT COUNT(*) FROM Pedidos").toInt(), 1);
    EXPECT_EQ(grid("DBGrid1")->model()->rowCount(), 1);
    EXPECT_EQ(cell("DBGrid1", 0, 0), "000001");
    EXPECT_EQ(grid("DBGrid2")->model()->rowCount(), 2);  // the remaining order's items
}

TEST_F(ReviewWindowTest, CancelarWritesNothing) {
    // One edit committed to the cursor, another still in the cell editor.
    edit(grid("DBGrid1"), 0, 3, "Pendente");
    QTableView* itens = grid("DBGrid2");
    click(itens, 0, 1);
    itens->edit(itens->model()->index(0, 1));
    itens->viewport()->findChild<QLineEdit*>()->setText("Aberto no editor");

    QTest::mouseClick(button("SpeedButton3"), Qt::LeftButton);

    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_EQ(inst.tabelas().Pedidos.state(), Cursor::State::Browse);
    EXPECT_EQ(inst.tabelas().Itens.state(), Cursor::State::Browse);
    // Moving the cursors afterwards stores nothing either.
    inst.tabelas().Pedidos.first();
    inst.tabelas().Pedidos.next();
    EXPECT_EQ(storedName("000001").trimmed(), "Cliente C00001");
    EXPECT_EQ(
        inst.scalar("RECEBER", "SELECT COUNT(*) FROM Itens WHERE DESCRICAO = 'Aberto no editor'").toInt(), 0);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 0);
}

TEST_F(ReviewWindowTest, AtualizarPostsWhatTheGridsShowThenCloses) {
    edit(grid("DBGrid1"), 1, 3, "Editado antes de atualizar");  // still pending when the button is pressed
    SeenBox confirmation, box;
    answerNextBox(&confirmation, QMessageBox::YesToAll, [&box] { answerNextBox(&box); });
    QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
    ASSERT_TRUE(confirmation.seen);  // the fixture's products are not in the back office
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.title, "Receber Pedidos");
    EXPECT_EQ(box.text, "Atualização Concluida!\n2 pedidos atualizados: 000001 a 000002");
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 2);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT NOM_CLI FROM Acadpedd WHERE CODIGO = '000002'").toString(),
              "Editado antes de atualizar");
}

TEST_F(ReviewWindowTest, AtualizarErrorIsShownAndTheWindowStays) {
    // Another rep's code than the staged set's: refused before anything is posted.
    representante = QStringLiteral("000124");
    SeenBox confirmation, box;
    answerNextBox(&confirmation, QMessageBox::Yes, [&box] { answerNextBox(&box); });
    QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.title, "Receber Pedidos");
    EXPECT_TRUE(box.text.startsWith("Os pedidos recebidos são do vendedor 000123, não do vendedor 000124"))
        << box.text.toStdString();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 0);
}

// Every problem is marked in its row before posting, and "Atualizar" asks first.
TEST_F(ReviewWindowTest, ProblemsAreMarkedAndAtualizarAsksBeforePosting) {
    QTableView* pedidos = grid("DBGrid1");
    const QString note = pedidos->model()->data(pedidos->model()->index(0, 3), Qt::ToolTipRole).toString();
    EXPECT_TRUE(note.contains("Pedido 000001: produto P-A não cadastrado; o item 1 não será atualizado"))
        << note.toStdString();
    EXPECT_TRUE(note.contains("Pedido 000001: total 1.234,50 difere da soma dos itens 35,00"))
        << note.toStdString();
    auto* label = window->findChild<QLabel*>("LabelProblemas");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "2 pedidos com problemas (em vermelho)");
    EXPECT_TRUE(label->isVisible());

    SeenBox confirmation;
    answerNextBox(&confirmation, QMessageBox::No);
    QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
    ASSERT_TRUE(confirmation.seen);
    EXPECT_EQ(confirmation.icon, QMessageBox::Question);
    EXPECT_TRUE(confirmation.text.startsWith("2 dos 2 pedidos têm problemas."))
        << confirmation.text.toStdString();
    EXPECT_TRUE(confirmation.informative.contains("Pedido 000002: cliente C00002 não cadastrado"))
        << confirmation.informative.toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 0);

    // Once the back office knows everything, nothing is marked and posting goes ahead at once.
    // The device sends product codes in the field's whole width.
    backOfficeKnowsEverything();
    EXPECT_TRUE(label->text().isEmpty()) << label->toolTip().toStdString();
    EXPECT_TRUE(pedidos->model()->data(pedidos->model()->index(0, 3), Qt::ToolTipRole).isNull());
    SeenBox done;
    answerNextBox(&done);
    QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(done.text, "Atualização Concluida!\n2 pedidos atualizados: 000001 a 000002");
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 2);
}

TEST(ReviewWindowDemo, ShowsTheDemoInstallationsOrders) {
    test::TestInstall inst;
    {
        DemoData demo(inst.folder());
        demo.fill([](const QString&) {});
    }
    const QDir remote(DemoData::remoteDirectory(inst.folder()));
    for (const QString& name : remote.entryList({"VENDAS000123*"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(remote.filePath(name), QDir(inst.workFolder()).filePath(name)));
    ASSERT_TRUE(ImportRun(inst.databases(), inst.workFolder(), {}).run("000123"));
    inst.tabelas().Pedidos.first();
    inst.tabelas().Itens.first();
    TFResultadoImportacao window(inst.tabelas(), [] { return QStringLiteral("000123"); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* pedidos = window.findChild<QTableView*>("DBGrid1");
    auto* itens = window.findChild<QTableView*>("DBGrid2");
    ASSERT_GT(pedidos->model()->rowCount(), 1);
    EXPECT_EQ(pedidos->model()->rowCount(), inst.tabelas().Pedidos.recordCount());
    // Every order's items: the grid shows what the link shows, and only that.
    for (int row = 0; row < pedidos->model()->rowCount(); ++row) {
        pedidos->setCurrentIndex(pedidos->model()->index(row, 0));
        EXPECT_EQ(inst.tabelas().Pedidos.recNo(), row);
        EXPECT_EQ(itens->model()->rowCount(), inst.tabelas().Itens.recordCount()) << row;
        EXPECT_GT(itens->model()->rowCount(), 0) << row;
    }
    pedidos->setCurrentIndex(pedidos->model()->index(0, 0));
    if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
        window.grab().save(QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR")).filePath("pedidos_recebidos.png"));
}

}  // namespace

namespace {

// What the screen shows of a window: under a real display server the screen
// itself (with the dialogs over it), elsewhere the window with each visible
// dialog of its own drawn where it stands.
QPixmap screenOf(QWidget* window) {
    const QRect frame = window->frameGeometry();
    if (QGuiApplication::platformName() == u"xcb")
        return window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    QPixmap shot = window->grab();
    QPainter painter(&shot);
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible())
            painter.drawPixmap(dialog->geometry().topLeft() - window->geometry().topLeft(), dialog->grab());
    return shot;
}

}  // namespace

// "Atualizar" on twenty thousand one-item orders (a posting long enough for
// several of the dialog's paced repaints, however fast the machine): while it posts, a modal window of its
// own shows the orders gone through, with no way to stop the posting; it is
// gone before the completion box, and every order is posted.
TEST(ReviewWindowProgress, AtualizarShowsThePostingsProgressInAWindowOfItsOwn) {
    test::TestInstall inst;
    rp::test::GeradorVendas::Opcoes generated;
    generated.pedidos = 20000;
    generated.itensPorPedido = 1;
    generated.clientes = 0;
    rp::test::GeradorVendas::escrever(inst.workFolder(), generated);
    ASSERT_TRUE(ImportRun(inst.databases(), inst.workFolder(), {}).run("000123"));
    inst.tabelas().Pedidos.first();
    inst.tabelas().Itens.first();
    TFResultadoImportacao window(inst.tabelas(), [] { return QStringLiteral("000123"); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString shots = qEnvironmentVariable("RP_SCREENSHOT_DIR");

    struct Seen {
        QString title, step, amount;
        int maximum, value;
        bool closable;
    };
    QVector<Seen> seen;
    bool escapeAndCloseTried = false;
    bool progressGoneAtTheEnd = false;
    QString completion;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* progress = qobject_cast<ProgressDialog*>(modal)) {
            seen.append({progress->windowTitle(), progress->stepLabel()->text(), progress->bar()->text(),
                         progress->bar()->maximum(), progress->bar()->value(),
                         bool(progress->windowFlags() & Qt::WindowCloseButtonHint)});
            if (!escapeAndCloseTried) {
                escapeAndCloseTried = true;
                QTest::keyClick(progress, Qt::Key_Escape);
                progress->close();
            }
            if (!shots.isEmpty() && seen.size() == 3)
                screenOf(&window).save(QDir(shots).filePath(QStringLiteral("pedidos_atualizando.png")));
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->isVisible()) return;
        if (box->text().startsWith(QStringLiteral("Atualização Concluida!"))) {
            completion = box->text();
            progressGoneAtTheEnd = window.findChildren<ProgressDialog*>().isEmpty();
            box->button(QMessageBox::Ok)->click();
        } else {
            box->button(QMessageBox::YesToAll)
                ->click();  // the generated products are not in the back office: all
        }
    });
    watch.start(0);
    QTest::mouseClick(window.findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
    watch.stop();

    EXPECT_EQ(completion, "Atualização Concluida!\n20000 pedidos atualizados: 000001 a 020000");
    EXPECT_TRUE(progressGoneAtTheEnd);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 20000);

    ASSERT_GE(seen.size(), 2);
    int furthest = 0;
    for (const Seen& s : seen) {
        EXPECT_EQ(s.title, "Receber Pedidos");
        EXPECT_EQ(s.step, "Atualizando os pedidos");
        EXPECT_FALSE(s.closable);
        EXPECT_EQ(s.maximum, 1000);
        EXPECT_TRUE(s.amount.endsWith(" de 20.000")) << s.amount.toStdString();
        furthest = std::max(furthest, s.value);
    }
    EXPECT_EQ(seen.first().amount, "0 de 20.000");
    EXPECT_GT(furthest, 0);
    // The first look tried Esc and closing; it was still there at the next.
    EXPECT_TRUE(escapeAndCloseTried);
}

// A report reads the staged orders on its own: the order and the item the
// operator was on stay current, and the next edit lands where it was meant.
TEST_F(ReviewWindowTest, AReportPreviewLeavesTheCurrentOrderAndItem) {
    click(grid("DBGrid1"), 0, 0);
    click(grid("DBGrid2"), 1, 0);
    ASSERT_EQ(inst.tabelas().Itens.text("PRODUTO").trimmed(), "P-B");
    for (const char* report : {"SpeedButton2", "SpeedButton4"}) {
        bool previewed = false;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
                previewed = true;
                dialog->reject();
            }
        });
        closer.start();
        QTest::mouseClick(button(report), Qt::LeftButton);
        closer.stop();
        ASSERT_TRUE(previewed) << report;
        EXPECT_EQ(inst.tabelas().Pedidos.text("NUMERO"), "000001") << report;
        EXPECT_EQ(inst.tabelas().Itens.text("PRODUTO").trimmed(), "P-B") << report;
        EXPECT_EQ(grid("DBGrid1")->currentIndex().row(), 0) << report;
        EXPECT_EQ(grid("DBGrid2")->currentIndex().row(), 1) << report;
    }
    edit(grid("DBGrid1"), 0, 3, "Depois do relatório");
    click(grid("DBGrid1"), 1, 0);
    EXPECT_EQ(storedName("000001").trimmed(), "Depois do relatório");
}

// A quantity or price changed in the items grid works the item's values and
// the order's total out again; a total typed afterwards stands, and the
// check judges it.
TEST_F(ReviewWindowTest, AChangedQuantityRecomputesTheItemAndTheOrderTotal) {
    QTableView* itens = grid("DBGrid2");
    edit(itens, 0, 2, "11");  // P-A: 11 × 10,00
    QCoreApplication::processEvents();
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT VL_BRUTO FROM Itens WHERE PRODUTO LIKE 'P-A%'").toDouble(),
              110.0);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT VL_TOTAL FROM Itens WHERE PRODUTO LIKE 'P-A%'").toDouble(),
              110.0);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT VLTOTAL FROM Pedidos WHERE NUMERO = '000001'").toDouble(),
              125.0);  // with P-B's 15,00
    EXPECT_EQ(cell("DBGrid2", 0, 4), "110,00");
    EXPECT_EQ(cell("DBGrid1", 0, 4), "125,00");
    EXPECT_EQ(itens->currentIndex().row(), 0);  // the item the operator changed stays current
    auto* heading = window->findChild<QLabel*>("Label2");
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->text().contains("recalculado: 110,00; total do pedido 000001: 125,00"))
        << heading->text().toStdString();

    // A price, with the staged discount rate: 11 × 12,00 = 132,00, less 10 % = 118,80.
    inst.exec("RECEBER", "UPDATE Itens SET PERC_DESC = 10 WHERE PRODUTO LIKE 'P-A%'");
    inst.tabelas().Itens.refresh();
    edit(itens, 0, 3, "12");
    QCoreApplication::processEvents();
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT VL_DESC FROM Itens WHERE PRODUTO LIKE 'P-A%'").toDouble(), 13.2);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT VL_TOTAL FROM Itens WHERE PRODUTO LIKE 'P-A%'").toDouble(),
              118.8);

    // Typed by hand, the total stands; the check marks it.
    edit(itens, 0, 4, "100");
    click(itens, 1, 0);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT VL_TOTAL FROM Itens WHERE PRODUTO LIKE 'P-A%'").toDouble(),
              100.0);
    bool marked = false;
    for (const Problema& p : CheckRun(inst.tabelas().databases()).run("000123"))
        marked = marked || p.tipo == Problema::Tipo::TotalItemDiferente;
    EXPECT_TRUE(marked);
}

// With problems, "Atualizar" asks three ways; "only the clean ones" (the
// default) posts them and keeps the window open on the rest, which go once
// corrected, without a question for the orders already posted.
TEST_F(ReviewWindowTest, AtualizarPostsTheCleanOrdersAndKeepsTheRestForCorrection) {
    for (const char* p : {"P-A", "P-B", "P-C"})
        inst.exec("RETAGUARDA", "INSERT INTO Acadprod (CODIGO) VALUES (?)", {QString(p).leftJustified(20)});
    inst.exec("RETAGUARDA", "INSERT INTO Acadfpgt (CODIGO) VALUES ('F00001')");
    inst.exec("RECEBER", "UPDATE Pedidos SET VLTOTAL = 35 WHERE NUMERO = '000001'");
    inst.tabelas().Pedidos.refresh();
    window->hide();
    window->show();

    QStringList buttons;
    QString defaultButton;
    QTimer::singleShot(10, [&] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* button : b->buttons())
                if (b->buttonRole(button) != QMessageBox::ActionRole)
                    buttons << button->text();  // not "details"
            if (b->defaultButton()) defaultButton = b->defaultButton()->text();
            if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
                b->grab().save(
                    QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR")).filePath("atualizar_pergunta.png"));
        }
    });
    // The operator is on the second order, and the back-office order cursor
    // has read its (empty) table before the posting.
    QTableView* pedidos = grid("DBGrid1");
    pedidos->setCurrentIndex(pedidos->model()->index(1, 0));
    ASSERT_EQ(inst.tabelas().Pedidos.recNo(), 1);
    ASSERT_EQ(inst.tabelas().PedidosSist.recordCount(), 0);
    SeenBox question, done;
    answerNextBox(&question, QMessageBox::Yes, [&done] { answerNextBox(&done); });
    QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
    ASSERT_TRUE(question.seen);
    EXPECT_TRUE(question.text.startsWith("1 dos 2 pedidos tem problemas.")) << question.text.toStdString();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancelar", "Só os sem problemas", "Todos"}));
    EXPECT_EQ(defaultButton, "Só os sem problemas");
    ASSERT_TRUE(done.seen);
    EXPECT_EQ(done.text,
              "Atualização Concluida!\n1 pedido atualizado: 000001\n"
              "1 pedido com problemas aguarda correção: 000002.");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 1);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT COUNT(*) FROM Pedidos").toInt(), 2);
    // The posting wrote through its own statements; the window read its
    // tables again: still on the order the operator left it on (its items
    // beside it), the order cursor showing what was posted.
    EXPECT_EQ(inst.tabelas().Pedidos.recNo(), 1);
    EXPECT_EQ(pedidos->currentIndex().row(), 1);
    EXPECT_EQ(inst.tabelas().Itens.text("PRODUTO").trimmed(), "P-C");
    EXPECT_EQ(inst.tabelas().PedidosSist.recordCount(), 1);
    EXPECT_TRUE(pedidos->model()
                    ->data(pedidos->model()->index(0, 0), Qt::ToolTipRole)
                    .toString()
                    .contains("já atualizado como 000001"));
    EXPECT_TRUE(pedidos->model()
                    ->data(pedidos->model()->index(1, 0), Qt::ToolTipRole)
                    .toString()
                    .contains("cliente C00002 não cadastrado"));

    inst.exec("RETAGUARDA", "INSERT INTO Acadclie (CODIGO) VALUES ('C00002')");
    edit(pedidos, 1, 4, "120");
    SeenBox last;
    answerNextBox(&last);
    QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
    ASSERT_TRUE(last.seen);
    EXPECT_EQ(
        last.text,
        "Atualização Concluida!\n1 pedido atualizado: 000002\n1 pedido já atualizado antes foi ignorado.");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 2);
}

// The window opens at its own size the first time; afterwards, in this run
// or the next, at the size and column widths it was closed with. Widths that
// do not fit the grid are ignored.
TEST_F(ReviewWindowTest, ReopensAtTheSizeAndColumnWidthsTheOperatorGaveIt) {
    const QString file = QDir(inst.workFolder()).filePath(QStringLiteral("janelas.ini"));
    auto open = [&] {
        auto w = std::make_unique<TFResultadoImportacao>(inst.tabelas(), [this] { return representante; });
        w->setLayoutFile(file);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    };
    window.reset();
    auto first = open();
    EXPECT_EQ(first->size(), QSize(561, 479));
    auto* pedidos = first->findChild<QTableView*>("DBGrid1");
    auto* itens = first->findChild<QTableView*>("DBGrid2");
    EXPECT_LT(pedidos->columnWidth(3), 279);  // narrowed to fit
    first->resize(720, 560);
    pedidos->setColumnWidth(3, 333);
    itens->setColumnWidth(1, 222);
    first->close();  // the title bar's close box
    first.reset();

    for (int opening = 1; opening <= 2; ++opening) {
        auto again = open();
        EXPECT_EQ(again->size(), QSize(720, 560)) << opening;
        EXPECT_EQ(again->findChild<QTableView*>("DBGrid1")->columnWidth(3), 333) << opening;
        EXPECT_EQ(again->findChild<QTableView*>("DBGrid1")->columnWidth(0), 47) << opening;
        EXPECT_EQ(again->findChild<QTableView*>("DBGrid2")->columnWidth(1), 222) << opening;
        EXPECT_EQ(again->findChild<QTableView*>("DBGrid2")->width(), 720 - 16) << opening;
        QTest::mouseClick(again->findChild<QToolButton*>("SpeedButton3"), Qt::LeftButton);  // Cancelar
    }

    // Widths for other columns than the grid has: its own, which fit at this size.
    {
        QSettings stored(file, QSettings::IniFormat);
        stored.setValue(QStringLiteral("PedidosRecebidos/ColunasPedidos"), QStringLiteral("10,20"));
    }
    auto damaged = open();
    EXPECT_EQ(damaged->findChild<QTableView*>("DBGrid1")->columnWidth(3), 279);
    EXPECT_EQ(damaged->findChild<QTableView*>("DBGrid2")->columnWidth(1), 222);
}

// A value that does not convert is refused naming the column as the grid
// shows it, in Portuguese, in a stored row and in a new one alike.
TEST_F(ReviewWindowTest, ARefusedValueNamesTheColumnAsTheGridShowsIt) {
    const struct {
        const char* grid;
        int column;
        bool newRow;
        const char* typed;
        const char* message;
    } cases[] = {
        {"DBGrid1", 1, false, "31/02/2026", "'31/02/2026' não é uma data válida para a coluna \"Data\""},
        {"DBGrid1", 4, false, "muito", "'muito' não é um número válido para a coluna \"Total Pedido\""},
        {"DBGrid2", 2, false, "1,2,3", "'1,2,3' não é um número válido para a coluna \"Quant.\""},
        {"DBGrid2", 3, false, "x", "'x' não é um número válido para a coluna \"Vl. Unitário\""},
        {"DBGrid2", 2, true, "dois", "'dois' não é um número válido para a coluna \"Quant.\""},
        {"DBGrid1", 1, true, "ontem", "'ontem' não é uma data válida para a coluna \"Data\""},
    };
    for (const auto& c : cases) {
        auto* g = window->findChild<DataGrid*>(c.grid);
        ASSERT_NE(g, nullptr);
        GridModel* model = g->cursorModel();
        if (c.newRow) model->appendRow();
        const int row = c.newRow ? model->rowCount() - 1 : 0;
        QSignalSpy failed(model, &CursorModel::editFailed);
        EXPECT_FALSE(model->setData(model->index(row, c.column), QString::fromUtf8(c.typed), Qt::EditRole));
        ASSERT_EQ(failed.count(), 1) << c.typed;
        EXPECT_EQ(failed.first().first().toString(), QString::fromUtf8(c.message));
        if (c.newRow) model->settlePending();  // nothing typed that converted: dropped
    }
}

// Reopened after its posting, the staged set says it is all posted, and each
// row's tool tip gives the code it was posted under.
TEST_F(ReviewWindowTest, APostedSetSaysItIsAllPosted) {
    backOfficeKnowsEverything();
    SeenBox done;
    answerNextBox(&done);
    QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
    ASSERT_TRUE(done.seen);
    ASSERT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM Acadpedd").toInt(), 2);

    inst.tabelas().Pedidos.refresh();
    window->show();
    auto* label = window->findChild<QLabel*>("LabelProblemas");
    EXPECT_EQ(label->text(), "2 pedidos, todos já atualizados");
    QTableView* pedidos = grid("DBGrid1");
    for (int row = 0; row < 2; ++row) {
        const QString tip =
            pedidos->model()->data(pedidos->model()->index(row, 0), Qt::ToolTipRole).toString();
        EXPECT_TRUE(tip.contains(QStringLiteral("já atualizado como 00000%1").arg(row + 1)))
            << tip.toStdString();
    }

    // One order posted of two: the other is not "all posted".
    inst.exec("PEDIDOS", "DELETE FROM RP_PEDIDOS_ATUALIZADOS WHERE CODIGO = '000002'");
    window->hide();
    window->show();
    EXPECT_EQ(label->text(), "1 pedido com problemas (em vermelho)") << label->toolTip().toStdString();
}

// Ten thousand orders, each with problems: the count with its thousands
// separator; the tool tip lists the first thirty problems and counts the rest.
TEST(ReviewWindowProblems, TheToolTipCountsTheProblemsItLeavesOut) {
    test::TestInstall inst;
    QStringList recs;
    for (int n = 1; n <= 10000; ++n) {
        const QString numero = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        recs << ped(numero, "C99999", "F99999") << ite(numero, "P-X");
    }
    test::writeSalesFile(QDir(inst.workFolder()).filePath("VENDAS000123.txt"), recs);
    ImportRun run(inst.databases(), inst.workFolder(), {});
    ASSERT_TRUE(run.run("000123"));
    inst.tabelas().Pedidos.first();
    const qsizetype all = CheckRun(inst.tabelas().databases()).run("000123").size();
    ASSERT_GT(all, 10000);
    TFResultadoImportacao window(inst.tabelas(), [] { return QStringLiteral("000123"); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    auto* label = window.findChild<QLabel*>("LabelProblemas");
    EXPECT_EQ(label->text(), "10.000 pedidos com problemas (em vermelho)");
    for (const char* g : {"DBGrid1", "DBGrid2"})
        EXPECT_EQ(window.findChild<QTableView*>(g)->horizontalScrollBar()->maximum(), 0) << g;
    EXPECT_EQ(window.findChild<QTableView*>("DBGrid1")->model()->rowCount(), 10000);
    if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
        window.grab().save(
            QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR")).filePath("pedidos_recebidos_10000.png"));
    const QStringList lines = label->toolTip().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 31);
    EXPECT_EQ(
        lines.last(),
        QStringLiteral("… e mais %1").arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(all - 30)));
}
