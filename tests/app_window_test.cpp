// The main window and the settings dialog, driven with key and mouse events.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/installation/demodata.h"
#include "app/installation/installationsettings.h"
#include "app/installation/settings.h"
#include "app/windows/configurar.h"
#include "app/windows/historico.h"
#include "app/windows/principal.h"
#include "app/windows/windowsprogram.h"
#include "data/backend/databases.h"
#include "data/journals/runjournal.h"
#include "data/tables/cursor.h"
#include "data/windowcursors.h"
#include "review/resultadoimportacao.h"
#include "support/ftpserver.h"
#include "support/geradorvendas.h"
#include "support/program.h"
#include "ui/messagebox.h"

// Failures show texts, not their UTF-16 code units.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Calls check with the next modal window that opens, then closes it. Gives
// up after a few seconds so a missing window fails the test instead of hanging it.
class NextModal {
public:
    explicit NextModal(std::function<void(QWidget*)> check) : check_(std::move(check)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (++ticks_ > 500) timer_.stop();
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            timer_.stop();
            ++seen_;
            check_(w);
            w->close();
        });
        timer_.start(10);
    }
    int seen() const { return seen_; }

private:
    std::function<void(QWidget*)> check_;
    QTimer timer_;
    int ticks_ = 0;
    int seen_ = 0;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        rp::installation::createWithSettings(dir_.path(), demo(), [](const QString&) {});
        ini_ = dir_.filePath(QStringLiteral("receber-pedidos.ini"));
        app_ = std::make_unique<rp::WindowsProgram>(ini_);
        app_->create();
        form().setErrorHandler([this](const QString& text) { errors_ << text; });
        form().show();
        QApplication::setActiveWindow(&form());
    }
    void TearDown() override { app_.reset(); }
    virtual bool demo() const { return false; }

    rp::TForm1& form() { return app_->form1(); }
    rp::TFConfigura& dialog() { return app_->configura(); }
    QString work() const { return dir_.filePath(QStringLiteral("trabalho")); }
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Nothing listens on port 1: "Receber" fails at once with a refused connection.
    void unreachableServer() {
        rp::Settings s(ini_);
        s.setConexao(QStringLiteral("FTP"), QStringLiteral("127.0.0.1"));
        s.setConexao(QStringLiteral("PORTA"), QStringLiteral("1"));
        s.setConexao(QStringLiteral("TIMEOUT"), QStringLiteral("5"));
    }

    // The settings pointed at a test FTP server, logged in, in `diretorio`.
    void useServer(const rp::test::FtpServer& server, const QString& diretorio = QStringLiteral("/")) {
        rp::Settings s(ini_);
        s.setConexao(QStringLiteral("FTP"), QStringLiteral("127.0.0.1"));
        s.setConexao(QStringLiteral("PORTA"), QString::number(server.port()));
        s.setConexao(QStringLiteral("USUARIO"), QString::fromLatin1(rp::test::FtpServer::kUser));
        s.setSenha(QString::fromLatin1(rp::test::FtpServer::kPassword));
        s.setConexao(QStringLiteral("DIRETORIO"), diretorio);
    }

    QTemporaryDir dir_;
    QString ini_;
    std::unique_ptr<rp::WindowsProgram> app_;
    QStringList errors_;
};

// A server that takes the connection and never says a word: the kernel
// completes the handshake, nobody ever greets.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("no silent server");
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The newest record of the run journal.
rp::RunRecord lastRun(rp::TForm1& form) {
    const QVector<rp::RunRecord> runs =
        rp::RunJournal(form.tabelas().databases().connection(QStringLiteral("PEDIDOS"))).list({});
    return runs.isEmpty() ? rp::RunRecord{} : runs.first();
}

class DemoWindowTest : public WindowTest {
protected:
    bool demo() const override { return true; }
    // The demo's sales files matching `pattern`, as if "Receber" had fetched them.
    void copyDemoFiles(const QString& pattern) {
        const QDir remote(rp::DemoData::remoteDirectory(dir_.path()));
        for (const QString& name : remote.entryList({pattern}, QDir::Files))
            ASSERT_TRUE(QFile::copy(remote.filePath(name), QDir(work()).filePath(name)));
    }
};

TEST(ErrorBoxTest, PeriodIsAddedAfterCharactersThatSortAfterIt) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Arquivo não encontrado", "Arquivo não encontrado."},
        {"Fim.", "Fim."},
        {"Falhou!", "Falhou!"},       // '!' sorts before '.'
        {"(erro)", "(erro)"},         // so does ')'
        {"a, b,", "a, b,"},           // and ','
        {"caminho/", "caminho/."},    // '/' sorts after '.'
        {"código 12", "código 12."},  // so do the digits
        {"Conexão recusada: 421", "Conexão recusada: 421."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rp::errorText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(ErrorBoxTest, BoxIsTitledWithTheProgramAndHasAnErrorIconAndOk) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    NextModal modal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
    });
    rp::showError(nullptr, QStringLiteral("Conexão recusada"));
    EXPECT_EQ(modal.seen(), 1);
    EXPECT_EQ(title, QStringLiteral("Receber Pedidos"));
    EXPECT_EQ(text, QStringLiteral("Conexão recusada."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::Ok);
}

TEST_F(WindowTest, MainWindowIsFixedWithTheCodeBoxFocused) {
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Recebimento de Pedidos - 0.03"));
    EXPECT_EQ(form().size(), QSize(381, 145));
    EXPECT_EQ(form().minimumSize(), form().maximumSize());
    EXPECT_FALSE(form().windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form().Status->geometry(), QRect(0, 129, 381, 16));
    EXPECT_EQ(form().Status->alignment(), Qt::AlignCenter);
    EXPECT_EQ(form().Status->text(), QString());
    EXPECT_EQ(form().BitBtn2->iconSize(), QSize(72, 72));
    EXPECT_FALSE(form().BitBtn2->icon().isNull());
    EXPECT_FALSE(form().BitBtn3->icon().isNull());
    EXPECT_EQ(form().focusWidget(), form().Representante);
}

TEST_F(WindowTest, F2OpensTheSettingsDialogWhateverTheFocusAndModifiers) {
    const QList<QWidget*> targets{form().Representante, form().BitBtn2, form().BitBtn3};
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                               Qt::AltModifier,
                                               Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier};
    for (QWidget* target : targets) {
        for (Qt::KeyboardModifiers mods : modifiers) {
            target->setFocus();
            QWidget* opened = nullptr;
            NextModal modal([&](QWidget* w) { opened = w; });
            QTest::keyClick(target, Qt::Key_F2, mods);
            EXPECT_EQ(opened, &dialog()) << target->objectName().toStdString() << " modifiers " << int(mods);
            EXPECT_FALSE(dialog().isVisible());
        }
    }
}

TEST_F(WindowTest, OtherKeysReachTheCodeBox) {
    form().Representante->setFocus();
    QTest::keyClicks(form().Representante, QStringLiteral("12"));
    EXPECT_EQ(form().Representante->text(), QStringLiteral("12"));
    EXPECT_FALSE(dialog().isVisible());
}

TEST_F(WindowTest, EmptyCodeBoxShowsTheCommandsMessageAndDoesNothingElse) {
    form().BitBtn2Click();
    EXPECT_EQ(form().Status->text(), QStringLiteral("Vendedor Não Informado!"));
    EXPECT_EQ(form().Representante->text(), QString());

    form().BitBtn3Click();
    EXPECT_EQ(form().Status->text(), QStringLiteral("Clique em Receber para Selecionar o Vendedor"));
    EXPECT_EQ(form().Representante->text(), QString());
    EXPECT_TRUE(errors_.isEmpty());
}

// "Receber" pads the code in the box and leaves it there, also when the
// server cannot be reached (whose error goes to the error handler).
TEST_F(WindowTest, ReceberPadsTheCodeAndKeepsIt) {
    unreachableServer();
    // One try: the refusal is the error each case waits for, without the
    // waits between tries (2 s and 4 s a case), which are not the point here.
    rp::Settings(ini_).setConexao(QStringLiteral("TENTATIVAS"), QStringLiteral("1"));
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"12", "000012"}, {"000123", "000123"}, {"1234567", "1234567"},
                 {"A1", "0000A1"}, {" 12", "000 12"},    {"   ", "000   "}};
    for (const auto& c : cases) {
        errors_.clear();
        form().Representante->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
        EXPECT_EQ(form().Representante->text(), QString::fromLatin1(c.kept)) << '"' << c.typed << '"';
        EXPECT_EQ(errors_.size(), 1) << '"' << c.typed << '"';
        EXPECT_FALSE(form().running());
    }
}

TEST_F(WindowTest, ACommandButtonDoesNothingWhileACommandRuns) {
    unreachableServer();
    form().Representante->setText(QStringLiteral("12"));
    // Fires inside the first status message of "Receber", which processes pending events.
    bool wasRunning = false;
    QTimer::singleShot(0, &form(), [this, &wasRunning] {
        wasRunning = form().running();
        form().BitBtn3->click();
    });
    form().BitBtn2Click();
    EXPECT_TRUE(wasRunning);
    // "Gerar Vendas" would have emptied the box.
    EXPECT_EQ(form().Representante->text(), QStringLiteral("000012"));
    EXPECT_FALSE(form().running());
}

// A long "Gerar Vendas" over a generated file: the bar just over the status
// line shows the import's steps and moves while the window repaints; keys
// typed and buttons clicked meanwhile are not taken. The bar is gone before
// the received-orders window opens, and every order is staged.
TEST_F(WindowTest, GerarVendasShowsItsProgressAndTakesNoInputMeanwhile) {
    rp::test::GeradorVendas::Opcoes generated;
    generated.pedidos = 3000;
    generated.itensPorPedido = 5;
    generated.clientes = 100;
    rp::test::GeradorVendas::escrever(work(), generated);
    const QString shots = qEnvironmentVariable("RP_SCREENSHOT_DIR");
    QProgressBar* bar = form().ProgressBar1;
    ASSERT_TRUE(bar->isHidden());

    struct Seen {
        bool visible;
        int value;
        QString text, tip, status;
    };
    QVector<Seen> seen;
    bool typedAndClicked = false;
    QString boxWhileRunning;
    QSignalSpy receberPressed(form().BitBtn2, &QToolButton::pressed);
    QSignalSpy gerarPressed(form().BitBtn3, &QToolButton::pressed);
    bool shot = false;
    bool reviewOpened = false;
    // Runs whenever the window processes its events, so inside the import
    // only when the progress lets it repaint.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form().running() || reviewOpened || QApplication::activeModalWidget()) return;
        seen.append({bar->isVisible(), bar->value(), bar->text(), bar->toolTip(), form().Status->text()});
        if (!typedAndClicked) {
            typedAndClicked = true;
            form().Representante->setFocus();
            QTest::keyClicks(form().Representante, QStringLiteral("99"));
            QTest::keyClick(form().Representante, Qt::Key_Backspace);
            boxWhileRunning = form().Representante->text();
            QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
            QTest::mouseClick(form().BitBtn3, Qt::LeftButton);
        }
        if (!shots.isEmpty() && !shot && bar->value() > 300 && bar->text().startsWith("Gravando")) {
            shot = true;
            form().grab().save(QDir(shots).filePath(QStringLiteral("principal_gerar_vendas.png")));
        }
    });
    watch.start(0);

    bool barHiddenUnderReview = false;
    int staged = -1;
    NextModal review([&](QWidget*) {
        reviewOpened = true;
        barHiddenUnderReview = bar->isHidden();
        staged = app_->tabelas().Pedidos.recordCount();
    });
    form().Representante->setText(QStringLiteral("123"));
    form().BitBtn3Click();
    watch.stop();

    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(review.seen(), 1);
    EXPECT_EQ(staged, 3000);
    {
        QSqlQuery q(app_->tabelas().databases().connection(QStringLiteral("RECEBER")).database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM Itens")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 3000 * 5);
    }
    EXPECT_TRUE(barHiddenUnderReview);
    EXPECT_TRUE(bar->isHidden());

    // Several repaints, each with the bar up and a step the import is in.
    ASSERT_GE(seen.size(), 2);
    int furthest = 0;
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.visible);
        EXPECT_TRUE(s.text.startsWith(s.tip + QStringLiteral(": "))) << s.text.toStdString();
        EXPECT_TRUE(s.text.endsWith(QLatin1Char('%'))) << s.text.toStdString();
        EXPECT_TRUE(s.tip.startsWith(QStringLiteral("Lendo VENDAS000123_001.txt")) ||
                    s.tip.endsWith(QStringLiteral(" de VENDAS000123_001.txt")))
            << s.tip.toStdString();
        // The status line keeps the run's own texts: the file and the order at hand.
        EXPECT_TRUE(s.status.isEmpty() || s.status.startsWith(QStringLiteral("VENDAS000123_001.txt - ")))
            << s.status.toStdString();
        furthest = std::max(furthest, s.value);
    }
    EXPECT_GT(furthest, 0);
    EXPECT_EQ(seen.first().tip, QStringLiteral("Lendo VENDAS000123_001.txt"));

    // Nothing typed or clicked during the run was taken.
    ASSERT_TRUE(typedAndClicked);
    EXPECT_EQ(boxWhileRunning, QStringLiteral("000123"));
    EXPECT_EQ(receberPressed.count(), 0);
    EXPECT_EQ(gerarPressed.count(), 0);
    EXPECT_EQ(form().Representante->text(), QString());
    // The window takes input again once the run is over.
    QTest::keyClicks(form().Representante, QStringLiteral("7"));
    EXPECT_EQ(form().Representante->text(), QStringLiteral("7"));
}

TEST_F(WindowTest, GerarVendasWithoutFilesEmptiesTheBox) {
    form().Representante->setText(QStringLiteral("12"));
    form().BitBtn3Click();
    EXPECT_EQ(form().Status->text(), QStringLiteral("Arquivos do Vendedor Não Encontrados"));
    EXPECT_EQ(form().Representante->text(), QString());
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(WindowTest, GerarVendasErrorIsShownAndTheBoxKeepsTheCode) {
    writeFile(QDir(work()).filePath(QStringLiteral("VENDAS000012_1.txt")),
              QByteArray("PED00090031/02/202608:00000001Cliente\r\n"));
    form().Representante->setText(QStringLiteral("12"));
    form().BitBtn3Click();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("31/02/2026"))) << errors_[0].toStdString();
    EXPECT_EQ(form().Representante->text(), QStringLiteral("000012"));
}

// The demo's sales files go through the real import: every order is staged
// with its items, the received-orders window opens on them, and the box is
// emptied once it closes.
TEST_F(DemoWindowTest, GerarVendasImportsTheDemoFilesAndShowsTheReviewWindow) {
    ASSERT_NO_FATAL_FAILURE(copyDemoFiles(QStringLiteral("VENDAS000123*")));

    rp::WindowCursors& t = app_->tabelas();
    int orders = -1;
    QString firstOrder;
    QWidget* opened = nullptr;
    NextModal modal([&](QWidget* w) {
        opened = w;
        orders = t.Pedidos.recordCount();
        firstOrder = t.Pedidos.text(QStringLiteral("NUMERO"));
    });
    form().Representante->setText(QStringLiteral("123"));
    form().BitBtn3Click();
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(opened, &app_->resultadoImportacao());
    EXPECT_EQ(orders, 5);
    EXPECT_EQ(firstOrder, QStringLiteral("000501"));
    EXPECT_EQ(form().Representante->text(), QString());

    // Totals and names survive the fixed-width layout and the code page.
    ASSERT_TRUE(t.Pedidos.locate(QStringLiteral("NUMERO"), QStringLiteral("000501")));
    // Text fields keep the record's blanks: the name field is 50 wide, the column 40.
    EXPECT_EQ(t.Pedidos.text(QStringLiteral("NOMECLIENTE")),
              QStringLiteral("Supermercado Boa Esperança Ltda").leftJustified(40));
    double items = 0;
    for (t.Itens.first(); !t.Itens.eof(); t.Itens.next()) items += t.Itens.number(QStringLiteral("VL_TOTAL"));
    EXPECT_EQ(t.Itens.recordCount(), 4);
    EXPECT_NEAR(items, t.Pedidos.number(QStringLiteral("VLTOTAL")), 0.001);
    ASSERT_TRUE(t.Pedidos.locate(QStringLiteral("NUMERO"), QStringLiteral("000505")));
    EXPECT_EQ(t.Pedidos.text(QStringLiteral("NOMECLIENTE")),
              QStringLiteral("Cláudio Roberto Assunção").leftJustified(40));

    // The window's cursors stand where the run's passes would have left
    // them: the lines behind the client filter, the selector behind its
    // own, the company table open on the last receiving company.
    EXPECT_TRUE(t.Importa.filtered());
    EXPECT_EQ(t.Importa.filter(), QStringLiteral("TIPO='CLI'"));
    EXPECT_TRUE(t.DadosSeletor.active());
    EXPECT_EQ(t.DadosSeletor.filter(), QStringLiteral("RECEBE='S'"));
    EXPECT_TRUE(t.DadosSeletor.filtered());
    EXPECT_TRUE(t.wwtbl_clientes.active());
    EXPECT_EQ(t.wwtbl_clientes.databaseName(), QStringLiteral("dados/empresas/empresa2"));

    // The new client reached the two receiving companies and not the third.
    ASSERT_TRUE(t.Clientes.locate(QStringLiteral("CODIGO"), QStringLiteral("000031")));
    for (int n = 1; n <= 3; ++n) {
        const QString company = dir_.filePath(QStringLiteral("dados/empresas/empresa%1").arg(n));
        rp::Connection& c = t.databases().connection(company);
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM Acadclie WHERE CODIGO = '000031'")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), n < 3 ? 1 : 0) << "empresa" << n;
    }
}

// Orders with a problem are marked in the review window, and F3 shows the
// run just made in "Histórico".
TEST_F(DemoWindowTest, TheReviewWindowMarksProblemsAndF3ShowsTheHistory) {
    ASSERT_NO_FATAL_FAILURE(copyDemoFiles(QStringLiteral("VENDAS000123*")));
    rp::WindowCursors& t = app_->tabelas();
    {
        // A product the back office no longer knows.
        QSqlQuery q(t.databases().connection(QStringLiteral("RETAGUARDA")).database());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Acadprod WHERE TRIM(CODIGO) = '1004'")));
        ASSERT_GT(q.numRowsAffected(), 0);
    }
    const QString shots = qEnvironmentVariable("RP_SCREENSHOT_DIR");
    QString label;
    int marked = 0;
    NextModal review([&](QWidget* w) {
        label = w->findChild<QLabel*>(QStringLiteral("LabelProblemas"))->text();
        auto* grid = w->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (!grid->model()->data(grid->model()->index(row, 0), Qt::ToolTipRole).toString().isEmpty())
                ++marked;
        if (!shots.isEmpty()) w->grab().save(QDir(shots).filePath(QStringLiteral("pedidos_marcados.png")));
    });
    form().Representante->setText(QStringLiteral("123"));
    form().BitBtn3Click();
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(marked, 0);
    EXPECT_EQ(
        label,
        QStringLiteral("%1 pedido%2 com problemas (em vermelho)").arg(marked).arg(marked == 1 ? "" : "s"));

    QString command, details;
    NextModal history([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Histórico"));
        auto* runs = w->findChild<QTableWidget*>(QStringLiteral("Execucoes"));
        ASSERT_NE(runs, nullptr);
        ASSERT_GE(runs->rowCount(), 1);
        command = runs->item(0, 1)->text();
        details = w->findChild<QPlainTextEdit*>(QStringLiteral("Detalhes"))->toPlainText();
        if (!shots.isEmpty()) w->grab().save(QDir(shots).filePath(QStringLiteral("historico.png")));
    });
    QTest::keyClick(form().Representante, Qt::Key_F3);
    EXPECT_EQ(history.seen(), 1);
    if (!shots.isEmpty()) form().grab().save(QDir(shots).filePath(QStringLiteral("principal.png")));
    EXPECT_EQ(command, QStringLiteral("gerar"));
    EXPECT_TRUE(details.contains(QStringLiteral("VENDAS000123_0001.txt: 17 linhas, SHA-256 ")))
        << details.toStdString();
}

class DialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dialog().show();
        QApplication::setActiveWindow(&dialog());
    }
    void TearDown() override {
        dialog().close();
        WindowTest::TearDown();
    }
    QList<QLineEdit*> boxes() {
        return {dialog().DBEdit1, dialog().DBEdit2, dialog().DBEdit3, dialog().DBEdit4};
    }
};

TEST_F(DialogTest, EnterAndArrowsMoveBetweenTheBoxesAndWrap) {
    const struct {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
    } cases[] = {
        {3, Qt::Key_Return, Qt::NoModifier, 0},  {3, Qt::Key_Enter, Qt::KeypadModifier, 0},
        {3, Qt::Key_Down, Qt::NoModifier, 0},    {0, Qt::Key_Up, Qt::NoModifier, 3},
        {0, Qt::Key_Return, Qt::NoModifier, 1},  {1, Qt::Key_Down, Qt::NoModifier, 2},
        {2, Qt::Key_Up, Qt::NoModifier, 1},      {1, Qt::Key_Return, Qt::ShiftModifier, 2},
        {2, Qt::Key_Up, Qt::ControlModifier, 1},
    };
    for (const auto& c : cases) {
        boxes()[c.from]->setFocus();
        QTest::keyClick(boxes()[c.from], c.key, c.mods);
        EXPECT_EQ(QApplication::focusWidget(), boxes()[c.to])
            << "from DBEdit" << c.from + 1 << " key " << c.key;
        EXPECT_TRUE(dialog().isVisible()) << "the key closed the dialog";
    }
}

TEST_F(DialogTest, OtherKeysGoIntoTheBox) {
    dialog().DBEdit2->setFocus();
    dialog().DBEdit2->clear();
    QTest::keyClicks(dialog().DBEdit2, QStringLiteral("ab"));
    QTest::keyClick(dialog().DBEdit2, Qt::Key_Left);
    EXPECT_EQ(dialog().DBEdit2->text(), QStringLiteral("ab"));
    EXPECT_EQ(dialog().DBEdit2->cursorPosition(), 1);
    EXPECT_EQ(QApplication::focusWidget(), dialog().DBEdit2);
}

TEST_F(DialogTest, PasswordShowsOneStarPerCharacter) {
    dialog().DBEdit3->setFocus();
    dialog().DBEdit3->clear();
    QTest::keyClicks(dialog().DBEdit3, QStringLiteral("segredo"));
    EXPECT_EQ(dialog().DBEdit3->text(), QStringLiteral("segredo"));
    EXPECT_EQ(dialog().DBEdit3->displayText(), QStringLiteral("*******"));
}

TEST_F(DialogTest, TypedValuesAreStoredAndSurviveARestart) {
    const QString senha = QStringLiteral("Por-do-sol 9");  // QTest types ASCII only
    dialog().DBEdit1->setFocus();
    dialog().DBEdit1->selectAll();
    QTest::keyClicks(dialog().DBEdit1, QStringLiteral("ftp.exemplo.com.br"));
    QTest::keyClick(dialog().DBEdit1, Qt::Key_Return);  // leaving the box stores it
    EXPECT_EQ(rp::Settings(ini_).conexao().ftp, QStringLiteral("ftp.exemplo.com.br"));

    dialog().DBEdit3->setFocus();
    QTest::keyClicks(dialog().DBEdit3, senha);
    dialog().DBEdit4->setFocus();
    dialog().DBEdit4->selectAll();
    QTest::keyClicks(dialog().DBEdit4, QStringLiteral("/pedidos/entrada"));
    QTest::mouseClick(dialog().SpeedButton3, Qt::LeftButton);  // "Voltar" stores the box being edited
    EXPECT_FALSE(dialog().isVisible());

    const rp::ConnectionSettings c = rp::Settings(ini_).conexao();
    EXPECT_EQ(c.ftp, QStringLiteral("ftp.exemplo.com.br"));
    EXPECT_EQ(c.senha, senha);
    EXPECT_EQ(c.diretorio, QStringLiteral("/pedidos/entrada"));
    QFile f(ini_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(senha.toUtf8()));

    // Shown again, the dialog reads the stored values.
    dialog().show();
    EXPECT_EQ(dialog().DBEdit4->text(), QStringLiteral("/pedidos/entrada"));
    EXPECT_EQ(dialog().DBEdit3->text(), senha);
}

TEST_F(DialogTest, OpeningAndClosingChangesNoSetting) {
    rp::Settings(ini_).setSenha(QStringLiteral("antiga"));
    dialog().close();
    QFile f(ini_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    dialog().show();
    dialog().DBEdit2->setFocus();
    dialog().DBEdit3->setFocus();
    QTest::mouseClick(dialog().SpeedButton3, Qt::LeftButton);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(DialogTest, UnreadablePasswordIsNotErasedByClosing) {
    rp::Settings(ini_).setSenha(QStringLiteral("antiga"));
    ASSERT_TRUE(QFile::remove(rp::Settings(ini_).keyPath()));
    dialog().close();
    dialog().show();
    EXPECT_EQ(dialog().DBEdit3->text(), QString());
    dialog().close();
    EXPECT_TRUE(rp::Settings(ini_).senhaDefinida());
}

TEST_F(DialogTest, DefaultsOfANewInstallation) {
    EXPECT_EQ(dialog().windowTitle(), QStringLiteral("Configurações"));
    EXPECT_EQ(dialog().size(), QSize(475, 105));
    EXPECT_EQ(dialog().DBEdit1->text(), QString());
    EXPECT_EQ(dialog().DBEdit2->text(), QString());
    EXPECT_EQ(dialog().DBEdit3->text(), QString());
    EXPECT_EQ(dialog().DBEdit4->text(), QStringLiteral("/httpdocs/MobileQuorlen"));
    EXPECT_EQ(rp::Settings(ini_).conexao().porta, 21);
    EXPECT_EQ(dialog().SpeedButton3->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QApplication::focusWidget(), dialog().DBEdit1);
}

// Keys typed while a command runs are dropped, those still on their way when
// it ends included: nothing lands in the code box afterwards.
TEST_F(WindowTest, KeysTypedDuringACommandNeverReachTheCodeBox) {
    unreachableServer();
    form().Representante->setText(QStringLiteral("7"));
    form().Representante->setFocus();
    // Fires each time the command lets events through, and leaves one key
    // queued after the last time, as the X server hands over keys typed
    // during a blocking step.
    int typed = 0;
    QTimer typist;
    typist.setInterval(0);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!form().running()) return;
        ++typed;
        QCoreApplication::postEvent(form().Representante, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q,
                                                                        Qt::NoModifier, QStringLiteral("Q")));
    });
    typist.start();
    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
    typist.stop();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GT(typed, 0);
    EXPECT_EQ(form().Representante->text(), QStringLiteral("000007"));
    // And the box takes keys again once the command is over.
    QTest::keyClick(form().Representante, Qt::Key_End);
    QTest::keyClick(form().Representante, Qt::Key_1);
    EXPECT_EQ(form().Representante->text(), QStringLiteral("0000071"));
}

// Closing the main window while a transfer is stalled ends the transfer at
// once (not after the idle time-out), leaves no partial file, shows no box,
// and leaves the server's file under its name for the next run.
TEST_F(WindowTest, ClosingTheWindowDuringAStalledTransferEndsItAtOnce) {
    QTemporaryDir ftpRoot;
    ASSERT_TRUE(ftpRoot.isValid());
    QByteArray big;
    while (big.size() < 512 * 1024) big += "ITE 0001 linha de teste\r\n";
    writeFile(QDir(ftpRoot.path()).filePath(QStringLiteral("VENDAS000123.txt")), big);
    rp::test::FtpServer server(ftpRoot.path(), {QStringLiteral("--stall-after"), QStringLiteral("16384")});
    server.start();
    useServer(server);
    {
        rp::Settings s(ini_);
        s.setConexao(QStringLiteral("ESPERA_ESTAVEL"), QStringLiteral("0"));  // straight to the transfer
    }
    form().Representante->setText(QStringLiteral("123"));
    // Closes the window once the transfer is under way (its bytes on the bar).
    bool closedDuringTransfer = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!form().running() || !form().ProgressBar1->isVisible()) return;
        closer.stop();
        closedDuringTransfer = form().Status->text() == QStringLiteral("Baixando VENDAS000123.txt");
        form().close();
    });
    closer.start();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
    const qint64 took = clock.elapsed();

    EXPECT_TRUE(closedDuringTransfer);
    EXPECT_LT(took, 10000);  // the idle time-out is 120 s
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(form().running());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QDir(work()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(ftpRoot.path()).entryList(QDir::Files), QStringList({QStringLiteral("VENDAS000123.txt")}));
}

// A file that did not arrive makes the window's receive a failed run in the
// journal too, as the command line's exit status does; the file that
// arrived is in it.
TEST_F(WindowTest, AReceiveWithAFailedFileIsJournalledAsAnError) {
    QTemporaryDir ftpRoot;
    ASSERT_TRUE(ftpRoot.isValid());
    writeFile(QDir(ftpRoot.path()).filePath(QStringLiteral("VENDAS000123_1.txt")), "PED\r\n");
    writeFile(QDir(ftpRoot.path()).filePath(QStringLiteral("VENDAS000123_2.txt")), "PED\r\n");
    rp::test::FtpServer server(ftpRoot.path(),
                               {QStringLiteral("--refuse-retr"), QStringLiteral("VENDAS000123_2.txt")});
    useServer(server);
    {
        rp::Settings s(ini_);
        s.setConexao(QStringLiteral("ESPERA_ESTAVEL"), QStringLiteral("0"));
    }
    form().Representante->setText(QStringLiteral("123"));
    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);

    EXPECT_EQ(form().Status->text(),
              QStringLiteral("1 Arquivo(s) Recebido(s) com Sucesso! 1 com erro: VENDAS000123_2.txt"));
    const QString journal = dir_.filePath(QStringLiteral("dados/pedidos/banco.sqlite"));
    EXPECT_EQ(rp::test::fileScalar(journal, QStringLiteral("SELECT RESULTADO FROM RP_HISTORICO WHERE "
                                                           "COMANDO = 'receber'"))
                  .toString(),
              QStringLiteral("erro"));
    EXPECT_TRUE(rp::test::fileScalar(journal, QStringLiteral("SELECT DETALHES FROM RP_HISTORICO"))
                    .toString()
                    .contains(QStringLiteral("VENDAS000123_1.txt: 5 bytes")));
}

// A run-journal record that cannot be written fails no receive: the status
// line keeps the run's own last message (its error too) first and the
// warning after it.
TEST_F(WindowTest, AReceiveWhoseRecordCannotBeWrittenSaysSoAfterItsLastMessage) {
    QTemporaryDir ftpRoot;
    ASSERT_TRUE(ftpRoot.isValid());
    writeFile(QDir(ftpRoot.path()).filePath(QStringLiteral("VENDAS000123.txt")), "PED\r\n");
    rp::test::FtpServer server(ftpRoot.path());
    {
        rp::Settings s(ini_);
        s.setConexao(QStringLiteral("ESPERA_ESTAVEL"), QStringLiteral("0"));
    }
    // Another program took the journal's table away: no record can be written.
    {
        rp::Connection other(dir_.filePath(QStringLiteral("dados/pedidos/banco.sqlite")),
                             QStringLiteral("outro_programa"));
        other.exec("ALTER TABLE RP_HISTORICO RENAME TO RP_HISTORICO_FORA");
    }
    const struct {
        const char* diretorio;
        const char* lastMessage;
        int errors;
    } cases[] = {{"/", "1 Arquivo(s) Recebido(s) com Sucesso!", 0},
                 {"/nao-existe", "Diretório não encontrado no servidor FTP", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diretorio);
        errors_.clear();
        useServer(server, QString::fromUtf8(c.diretorio));
        form().Representante->setText(QStringLiteral("123"));
        QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
        EXPECT_EQ(errors_.size(), c.errors) << errors_.join('\n').toStdString();
        EXPECT_TRUE(form().Status->text().startsWith(QString::fromUtf8(c.lastMessage) +
                                                     QStringLiteral(" — Histórico não gravado: ")))
            << form().Status->text().toStdString();
    }
    EXPECT_TRUE(QFile::exists(QDir(work()).filePath(QStringLiteral("VENDAS000123.txt"))));
}

// Every box has a label that names it to a screen reader; the main window's
// status line and bar have names of their own.
TEST_F(DialogTest, LabelsNameTheirBoxes) {
    const struct {
        QLineEdit* box;
        const char* name;
    } cases[] = {{dialog().DBEdit1, "Servidor FTP"},
                 {dialog().DBEdit2, "Usuário"},
                 {dialog().DBEdit3, "Senha"},
                 {dialog().DBEdit4, "Diretório Arquivos"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.box->accessibleName(), QString::fromUtf8(c.name));
        bool buddied = false;
        for (QLabel* label : dialog().findChildren<QLabel*>()) buddied = buddied || label->buddy() == c.box;
        EXPECT_TRUE(buddied) << c.name;
    }
    EXPECT_EQ(form().Label1->buddy(), form().Representante);
    EXPECT_EQ(form().Representante->accessibleName(), QStringLiteral("Vendedor"));
    EXPECT_FALSE(form().Status->accessibleName().isEmpty());
    EXPECT_FALSE(form().ProgressBar1->accessibleName().isEmpty());
}

// Leaving the code box shows the rep's name on the status line, or that the code is unknown.
TEST_F(DemoWindowTest, LeavingTheCodeBoxShowsTheRepsName) {
    const struct {
        const char* typed;
        const char* status;
    } cases[] = {{"123", "Vendedor 000123: Márcia Gonçalves Araújo"},
                 {"000007", "Vendedor 000007: João Vítor Nogueira"},
                 {"999", "Vendedor 000999 não cadastrado"}};
    for (const auto& c : cases) {
        form().Representante->setFocus();
        form().Representante->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(form().Representante, Qt::Key_Tab);  // to "Receber"
        EXPECT_EQ(form().Status->text(), QString::fromUtf8(c.status)) << c.typed;
        EXPECT_EQ(form().Representante->text(), QString::fromUtf8(c.typed));  // the box is not padded
    }
}

// After "Cancelar" the staged orders are reached again: F4 opens them, and
// "Gerar Vendas" with nothing to import offers to; posting then uses the
// staged set's rep.
TEST_F(DemoWindowTest, StagedOrdersAreReachedAgainAfterCancelar) {
    ASSERT_NO_FATAL_FAILURE(copyDemoFiles(QStringLiteral("VENDAS000123*")));
    {
        NextModal cancel(
            [](QWidget* w) { EXPECT_EQ(w->windowTitle(), QStringLiteral("Pedidos Recebidos")); });
        form().Representante->setText(QStringLiteral("123"));
        form().BitBtn3Click();
        ASSERT_EQ(cancel.seen(), 1);
    }
    EXPECT_EQ(form().Representante->text(), QString());

    // F4, whatever the box holds: the window opens on the staged set, for its own rep.
    QString codeWhileOpen;
    int rows = -1;
    {
        NextModal reopened([&](QWidget* w) {
            codeWhileOpen = form().Representante->text();
            rows = w->findChild<QTableView*>(QStringLiteral("DBGrid1"))->model()->rowCount();
        });
        form().Representante->setText(QStringLiteral("7"));
        QTest::keyClick(form().Representante, Qt::Key_F4);
        ASSERT_EQ(reopened.seen(), 1);
    }
    EXPECT_EQ(codeWhileOpen, QStringLiteral("000123"));
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(form().Representante->text(), QStringLiteral("7"));

    // "Gerar Vendas" with no files left: asked, "Sim", the window; Alt+A posts for 000123.
    QString question;
    QString done;
    NextModal asked([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    // The window, then the problems confirmation ("Sim"), then the completion box.
    QTimer window;
    window.setInterval(20);
    QObject::connect(&window, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == &app_->resultadoImportacao()) {
            QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);
        } else if (auto* box = qobject_cast<QMessageBox*>(w); box && box != nullptr && !question.isEmpty()) {
            if (box->text().startsWith(QStringLiteral("Atualização Concluida!"))) {
                done = box->text();
                window.stop();
            }
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
        }
    });
    window.start();
    form().Representante->setText(QStringLiteral("123"));
    form().BitBtn3Click();
    window.stop();
    EXPECT_TRUE(question.contains(QStringLiteral("Abrir os pedidos já recebidos (5)?")))
        << question.toStdString();
    EXPECT_TRUE(done.startsWith(QStringLiteral("Atualização Concluida!"))) << done.toStdString();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form().Representante->text(), QString());
}

// A refused connection is one short sentence on the status line, whole in the
// 381-pixel window; the tool tip keeps libcurl's own words.
TEST_F(WindowTest, ARefusedConnectionIsOneSentenceOnTheStatusLine) {
    unreachableServer();
    form().Representante->setText(QStringLiteral("123"));
    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
    EXPECT_EQ(form().Status->text(), QStringLiteral("O servidor FTP recusou a conexão"));
    EXPECT_LE(form().Status->fontMetrics().horizontalAdvance(form().Status->text()), form().Status->width());
    EXPECT_TRUE(form().Status->toolTip().contains(QStringLiteral("127.0.0.1")))
        << form().Status->toolTip().toStdString();
    ASSERT_EQ(errors_.size(), 1);  // the directory change, for want of a connection
    if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
        form().grab().save(QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR")).filePath("conexao_recusada.png"));
}

// A silent server: the bar says which try it is and how long it has waited;
// "Parar" ends the run within a second, though the server never answers and
// the time-out is far off; the window kept answering all along; the journal
// says `interrompido` and no file, no box and no "Parar" is left behind.
TEST_F(WindowTest, PararEndsAReceiveWaitingOnASilentServer) {
    SilentServer server;
    {
        rp::Settings s(ini_);
        s.setConexao(QStringLiteral("FTP"), QStringLiteral("127.0.0.1"));
        s.setConexao(QStringLiteral("PORTA"), QString::number(server.port()));
        s.setConexao(QStringLiteral("TIMEOUT"), QStringLiteral("2"));
        s.setConexao(QStringLiteral("TENTATIVAS"), QStringLiteral("3"));
        s.setConexao(QStringLiteral("DIRETORIO"), QStringLiteral("/"));
    }
    form().Representante->setText(QStringLiteral("123"));
    const QString shots = qEnvironmentVariable("RP_SCREENSHOT_DIR");
    QStringList texts;  // what the bar said, each once
    bool stopShown = false;
    qint64 longestGap = 0;
    qint64 clickedAt = -1;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form().running()) return;
        if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.start();
        const QString text = form().ProgressBar1->text();
        if (form().ProgressBar1->isVisible() && (texts.isEmpty() || texts.last() != text)) texts << text;
        stopShown = stopShown || form().StopButton->isVisible();
        // Stopped a second into the second try's wait for the server.
        if (clickedAt < 0 && text == QStringLiteral("Tentativa 2 de 3: aguardando o servidor… 1 s")) {
            if (!shots.isEmpty()) form().grab().save(QDir(shots).filePath(QStringLiteral("tentativa.png")));
            clickedAt = clock.elapsed();
            QTest::mouseClick(form().StopButton, Qt::LeftButton);
        }
    });
    watch.start(10);
    clock.start();
    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
    const qint64 endedAt = clock.elapsed();
    watch.stop();

    ASSERT_GE(clickedAt, 0) << texts.join(QLatin1Char('|')).toStdString();
    RecordProperty("parar_ate_o_fim_ms", int(endedAt - clickedAt));
    RecordProperty("maior_intervalo_sem_resposta_ms", int(longestGap));
    EXPECT_LT(endedAt - clickedAt, 1000);
    EXPECT_LT(longestGap, 1000) << "the window did not answer for " << longestGap << " ms";
    EXPECT_TRUE(stopShown);
    for (const char* said :
         {"Tentativa 1 de 3: aguardando o servidor… 0 s", "Tentativa 1 de 3: aguardando o servidor… 1 s",
          "Tentativa 1 de 3 falhou; nova tentativa em 2 s", "Tentativa 1 de 3 falhou; nova tentativa em 1 s",
          "Tentativa 2 de 3: aguardando o servidor… 0 s"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(said)))
            << said << " in " << texts.join('|').toStdString();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form().Status->text(), QStringLiteral("Recebimento interrompido"));
    EXPECT_FALSE(form().StopButton->isVisible());
    EXPECT_FALSE(form().ProgressBar1->isVisible());
    EXPECT_EQ(QDir(work()).entryList(QDir::Files | QDir::Hidden), QStringList());
    const rp::RunRecord run = lastRun(form());
    EXPECT_EQ(run.comando, QStringLiteral("receber"));
    EXPECT_EQ(run.resultado(), QStringLiteral("interrompido"));
    EXPECT_EQ(run.mensagem, QStringLiteral("Recebimento interrompido"));
}

// Esc stops "Gerar Vendas" half-way: the import is undone (the staging keeps
// what it held, empty here), every file stays in the work folder, no box.
TEST_F(WindowTest, EscStopsGerarVendasAndUndoesTheImport) {
    rp::test::GeradorVendas::Opcoes generated;
    generated.pedidos = 3000;
    generated.itensPorPedido = 5;
    generated.clientes = 100;
    rp::test::GeradorVendas::escrever(work(), generated);
    const QStringList files = QDir(work()).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    bool pressed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (pressed || !form().running() ||
            !form().ProgressBar1->text().startsWith(QStringLiteral("Gravando")))
            return;
        pressed = true;
        QTest::keyClick(form().Representante, Qt::Key_Escape);
    });
    watch.start(0);
    int reviews = 0;
    NextModal review([&](QWidget*) { ++reviews; });
    form().Representante->setText(QStringLiteral("123"));
    form().BitBtn3Click();
    watch.stop();

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reviews, 0);
    EXPECT_TRUE(form().Status->text().startsWith(QStringLiteral("Importação interrompida")))
        << form().Status->text().toStdString();
    EXPECT_EQ(QDir(work()).entryList(QDir::Files), files);
    QSqlQuery q(app_->tabelas().databases().connection(QStringLiteral("RECEBER")).database());
    for (const char* table : {"Pedidos", "Itens"}) {
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0) << table;
    }
    EXPECT_EQ(lastRun(form()).resultado(), QStringLiteral("interrompido"));
}

// The status line ends on why a run ended, not on the step it was in.
TEST_F(WindowTest, TheStatusLineEndsOnTheRunsLastMessage) {
    QTemporaryDir ftpRoot;
    ASSERT_TRUE(ftpRoot.isValid());
    rp::test::FtpServer server(ftpRoot.path());
    server.start();
    useServer(server, QStringLiteral("/nao-existe"));
    form().Representante->setText(QStringLiteral("123"));
    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(form().Status->text(), QStringLiteral("Diretório não encontrado no servidor FTP"));

    // "Gerar Vendas" that fails: its error, not the order it was at.
    errors_.clear();
    writeFile(QDir(work()).filePath(QStringLiteral("VENDAS000123.txt")),
              QByteArray("PED00090031/02/202608:00000001Cliente\r\n"));
    form().Representante->setText(QStringLiteral("123"));
    form().BitBtn3Click();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(form().Status->text(), errors_.first().section(QLatin1Char('\n'), 0, 0));
}

// Enter presses the focused command button as Space does; Alt and the
// underlined letter press it from anywhere; Enter in the code box starts nothing.
TEST_F(WindowTest, EnterSpaceAndAltPressTheMainWindowsButtons) {
    const QString noCode = QStringLiteral("Vendedor Não Informado!");
    const QString noGerar = QStringLiteral("Clique em Receber para Selecionar o Vendedor");
    const struct {
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString status;  // empty: no command ran
    } cases[] = {
        {form().BitBtn2, Qt::Key_Return, Qt::NoModifier, noCode},
        {form().BitBtn2, Qt::Key_Enter, Qt::KeypadModifier, noCode},
        {form().BitBtn2, Qt::Key_Space, Qt::NoModifier, noCode},
        {form().BitBtn3, Qt::Key_Return, Qt::NoModifier, noGerar},
        {form().BitBtn3, Qt::Key_Enter, Qt::KeypadModifier, noGerar},
        {form().BitBtn3, Qt::Key_Space, Qt::NoModifier, noGerar},
        {form().Representante, Qt::Key_R, Qt::AltModifier, noCode},
        {form().BitBtn3, Qt::Key_R, Qt::AltModifier, noCode},
        {form().Representante, Qt::Key_G, Qt::AltModifier, noGerar},
        {form().Representante, Qt::Key_Return, Qt::NoModifier, QString()},
        {form().Representante, Qt::Key_Enter, Qt::KeypadModifier, QString()},
    };
    for (const auto& c : cases) {
        form().Status->setText(QString());
        form().Representante->clear();
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key, c.mods);
        // Alt clicks the button a moment later, as a mouse click looks.
        (void)QTest::qWaitFor([&] { return !form().Status->text().isEmpty(); }, 300);
        EXPECT_EQ(form().Status->text(), c.status) << c.focus->objectName().toStdString() << " key " << c.key;
    }
    // Alt+V: the "Vendedor" label's box.
    form().BitBtn3->setFocus();
    QTest::keyClick(form().BitBtn3, Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form().Representante);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
}

// Every label and button of the main window and of the settings dialog has
// its own Alt letter; a label's letter goes to its box.
TEST_F(DialogTest, AltLettersAreDistinctAndALabelsLetterGoesToItsBox) {
    if (const QString shots = qEnvironmentVariable("RP_SCREENSHOT_DIR"); !shots.isEmpty()) {
        dialog().grab().save(QDir(shots).filePath(QStringLiteral("configuracoes.png")));
        form().grab().save(QDir(shots).filePath(QStringLiteral("principal.png")));
    }
    for (QWidget* window : {static_cast<QWidget*>(&form()), static_cast<QWidget*>(&dialog())}) {
        QStringList letters;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window) continue;  // the dialogs the main window owns
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                text = button->text();
            const qsizetype amp = text.indexOf(u'&');
            if (amp < 0 || amp + 1 >= text.size()) continue;
            const QString letter = text.mid(amp + 1, 1).toLower();
            EXPECT_FALSE(letters.contains(letter))
                << text.toStdString() << " in " << window->objectName().toStdString();
            letters << letter;
        }
        EXPECT_GE(letters.size(), window == &form() ? 3 : 6) << window->objectName().toStdString();
    }
    const struct {
        Qt::Key key;
        QLineEdit* box;
    } cases[] = {{Qt::Key_S, dialog().DBEdit1},
                 {Qt::Key_U, dialog().DBEdit2},
                 {Qt::Key_E, dialog().DBEdit3},
                 {Qt::Key_D, dialog().DBEdit4}};
    for (const auto& c : cases) {
        dialog().DBEdit1->setFocus();
        if (c.box == dialog().DBEdit1) dialog().DBEdit4->setFocus();
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.box) << c.box->objectName().toStdString();
    }
}

// F2 opens the dialog on its first box every time, wherever the focus was
// left, so Enter, Enter never types the server's name into another box.
TEST_F(WindowTest, TheSettingsDialogOpensOnItsFirstBoxEveryTime) {
    for (int opening = 1; opening <= 3; ++opening) {
        QWidget* focused = nullptr;
        NextModal modal([&](QWidget*) {
            focused = QApplication::focusWidget();
            dialog().DBEdit3->setFocus();  // left there on closing
        });
        QTest::keyClick(form().Representante, Qt::Key_F2);
        ASSERT_EQ(modal.seen(), 1);
        EXPECT_EQ(focused, dialog().DBEdit1) << "opening " << opening;
    }
}

// "Cancelar" and Esc put back what the boxes held when the dialog opened,
// also a box already stored by leaving it; "Voltar" keeps what was typed.
TEST_F(DialogTest, CancelarAndEscDropWhatWasTypedSinceTheDialogOpened) {
    enum class Close { Cancelar, AltC, Esc, Voltar, AltV };
    for (const Close how : {Close::Cancelar, Close::AltC, Close::Esc, Close::Voltar, Close::AltV}) {
        {
            dialog().close();
            rp::Settings s(ini_);
            s.setConexao(QStringLiteral("FTP"), QStringLiteral("ftp.antigo"));
            s.setConexao(QStringLiteral("USUARIO"), QStringLiteral("maria"));
            s.setConexao(QStringLiteral("DIRETORIO"), QStringLiteral("/antigo"));
            s.setSenha(QStringLiteral("antiga"));
            dialog().show();
            QApplication::setActiveWindow(&dialog());
        }
        QTest::keyClick(dialog().DBEdit1, Qt::Key_End);
        QTest::keyClicks(dialog().DBEdit1, QStringLiteral("x"));
        QTest::keyClick(dialog().DBEdit1, Qt::Key_Return);  // stored on leaving the box
        ASSERT_EQ(rp::Settings(ini_).valor(QStringLiteral("FTP")), QStringLiteral("ftp.antigox"));
        dialog().DBEdit3->setFocus();
        dialog().DBEdit3->selectAll();
        QTest::keyClicks(dialog().DBEdit3, QStringLiteral("nova"));
        QTest::keyClick(dialog().DBEdit3, Qt::Key_Return);
        dialog().DBEdit4->selectAll();
        QTest::keyClicks(dialog().DBEdit4, QStringLiteral("/novo"));
        switch (how) {
            case Close::Cancelar:
                QTest::mouseClick(dialog().CancelButton, Qt::LeftButton);
                break;
            case Close::Esc:
                QTest::keyClick(dialog().DBEdit4, Qt::Key_Escape);
                break;
            case Close::Voltar:
                QTest::mouseClick(dialog().SpeedButton3, Qt::LeftButton);
                break;
            case Close::AltC:
            case Close::AltV:
                QTest::keyClick(dialog().DBEdit4, how == Close::AltC ? Qt::Key_C : Qt::Key_V,
                                Qt::AltModifier);
                (void)QTest::qWaitFor([&] { return !dialog().isVisible(); }, 1000);
                break;
        }
        EXPECT_FALSE(dialog().isVisible()) << int(how);
        const rp::ConnectionSettings c = rp::Settings(ini_).conexao();
        const bool kept = how == Close::Voltar || how == Close::AltV;
        EXPECT_EQ(c.ftp, kept ? QStringLiteral("ftp.antigox") : QStringLiteral("ftp.antigo")) << int(how);
        EXPECT_EQ(c.usuario, QStringLiteral("maria"));
        EXPECT_EQ(c.senha, kept ? QStringLiteral("nova") : QStringLiteral("antiga")) << int(how);
        EXPECT_EQ(c.diretorio, kept ? QStringLiteral("/novo") : QStringLiteral("/antigo")) << int(how);
        // Opened again, the dialog shows what is stored.
        dialog().show();
        EXPECT_EQ(dialog().DBEdit1->text(), c.ftp);
    }
}

// After a receive with a failed file, a click on the status line (or F6)
// lists each failed file with why in Portuguese and the server's words after it.
TEST_F(DemoWindowTest, TheFailedFilesAreListedFromTheStatusLine) {
    const QString remote = rp::DemoData::remoteDirectory(dir_.path());
    const QStringList files = QDir(remote).entryList({"VENDAS000123*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    rp::test::FtpServer server(rp::DemoData::ftpRoot(dir_.path()), {"--refuse-retr", files[1]});
    server.start();
    rp::Settings(ini_).setConexao(QStringLiteral("PORTA"), QString::number(server.port()));
    rp::Settings(ini_).setConexao(QStringLiteral("USUARIO"), QString::fromLatin1(rp::test::FtpServer::kUser));
    rp::Settings(ini_).setSenha(QString::fromLatin1(rp::test::FtpServer::kPassword));

    // Nothing failed yet: a click on the status line opens nothing.
    {
        NextModal none([](QWidget*) {});
        QTest::mouseClick(form().Status, Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(none.seen(), 0);
    }
    form().Representante->setText(QStringLiteral("123"));
    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(form().Status->text().endsWith(QStringLiteral("1 com erro: ") + files[1]))
        << form().Status->text().toStdString();
    EXPECT_TRUE(form().Status->toolTip().contains(QStringLiteral("F6")))
        << form().Status->toolTip().toStdString();
    const QStringList expected{files[1] + QStringLiteral(": Falha ao receber o arquivo (Transfer refused.)")};

    const QString shots = qEnvironmentVariable("RP_SCREENSHOT_DIR");
    for (const bool byKey : {false, true}) {
        QStringList listed;
        QString title;
        NextModal list([&](QWidget* w) {
            title = w->windowTitle();
            auto* items = w->findChild<QListWidget*>(QStringLiteral("Arquivos"));
            ASSERT_NE(items, nullptr);
            for (int i = 0; i < items->count(); ++i) listed << items->item(i)->text();
            if (!shots.isEmpty() && !byKey)
                w->grab().save(QDir(shots).filePath(QStringLiteral("arquivos_com_erro.png")));
        });
        if (byKey)
            QTest::keyClick(form().Representante, Qt::Key_F6);
        else
            QTest::mouseClick(form().Status, Qt::LeftButton);
        ASSERT_EQ(list.seen(), 1) << byKey;
        EXPECT_EQ(title, QStringLiteral("Arquivos com erro"));
        EXPECT_EQ(listed, expected);
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
}

// "Histórico" shows a failed run and an interrupted one as such: their word,
// and each its own colour, unlike a finished run's.
TEST_F(WindowTest, TheHistoryShowsFailedAndInterruptedRunsAsSuch) {
    rp::RunJournal journal(form().tabelas().databases().connection(QStringLiteral("PEDIDOS")));
    const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
    const struct {
        bool concluido;
        bool interrompido;
        const char* mensagem;
        const char* word;
    } cases[] = {
        {true, false, "", "concluído"},
        {false, false, "Diretório não encontrado no servidor FTP", "erro"},
        {false, true, "Recebimento interrompido", "interrompido"},
    };
    int n = 0;
    for (const auto& c : cases) {
        rp::RunRecord r;
        r.comando = QStringLiteral("receber");
        r.vendedor = QStringLiteral("000123");
        r.inicio = start.addSecs(n);
        r.fim = start.addSecs(n++);
        r.usuario = QStringLiteral("operador");
        r.maquina = QStringLiteral("escritorio");
        r.concluido = c.concluido;
        r.interrompido = c.interrompido;
        r.mensagem = QString::fromUtf8(c.mensagem);
        journal.record(r);
    }
    QMap<QString, QColor> colours;
    QMap<QString, QString> tips;
    NextModal history([&](QWidget* w) {
        auto* runs = w->findChild<QTableWidget*>(QStringLiteral("Execucoes"));
        ASSERT_NE(runs, nullptr);
        ASSERT_EQ(runs->rowCount(), 3);
        for (int row = 0; row < runs->rowCount(); ++row) {
            const QTableWidgetItem* word = runs->item(row, runs->columnCount() - 1);
            const QTableWidgetItem* first = runs->item(row, 0);
            EXPECT_EQ(first->foreground().color(), word->foreground().color()) << row;
            colours[word->text()] = word->foreground().style() == Qt::NoBrush
                                        ? runs->palette().color(QPalette::Text)
                                        : word->foreground().color();
            tips[word->text()] = word->toolTip();
        }
        const QString shots = qEnvironmentVariable("RP_SCREENSHOT_DIR");
        if (!shots.isEmpty()) w->grab().save(QDir(shots).filePath(QStringLiteral("historico_com_erro.png")));
    });
    QTest::keyClick(form().Representante, Qt::Key_F3);
    ASSERT_EQ(history.seen(), 1);
    ASSERT_EQ(colours.size(), 3) << colours.keys().join(',').toStdString();
    EXPECT_EQ(colours.value("erro"), rp::THistorico::kErro);
    EXPECT_EQ(colours.value("interrompido"), rp::THistorico::kInterrompido);
    EXPECT_NE(colours.value("concluído"), rp::THistorico::kErro);
    EXPECT_NE(colours.value("concluído"), rp::THistorico::kInterrompido);
    EXPECT_EQ(tips.value("erro"), QStringLiteral("Diretório não encontrado no servidor FTP"));
}

// "Parar" in the middle of a transfer the server has stalled: the run ends at
// once, no part of the file is left here and the server's copy keeps its
// name for the next run.
TEST_F(WindowTest, PararDuringAStalledTransferLeavesNoHalfFile) {
    QTemporaryDir ftpRoot;
    ASSERT_TRUE(ftpRoot.isValid());
    QByteArray big;
    while (big.size() < 512 * 1024) big += "ITE 0001 linha de teste\r\n";
    writeFile(QDir(ftpRoot.path()).filePath(QStringLiteral("VENDAS000123.txt")), big);
    rp::test::FtpServer server(ftpRoot.path(), {QStringLiteral("--stall-after"), QStringLiteral("16384")});
    server.start();
    useServer(server);
    form().Representante->setText(QStringLiteral("123"));
    qint64 clickedAt = -1;
    bool partArrived = false;
    QElapsedTimer clock;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (clickedAt >= 0 || !form().running() || form().ProgressBar1->value() <= 0) return;
        partArrived = !QDir(work()).entryList(QDir::Files | QDir::Hidden).isEmpty();
        clickedAt = clock.elapsed();
        QTest::mouseClick(form().StopButton, Qt::LeftButton);
    });
    watch.start(20);
    clock.start();
    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
    const qint64 endedAt = clock.elapsed();
    watch.stop();

    ASSERT_GE(clickedAt, 0);
    EXPECT_TRUE(partArrived);  // stopped with part of the file here
    EXPECT_LT(endedAt - clickedAt, 1000);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form().Status->text(), QStringLiteral("Recebimento interrompido"));
    EXPECT_EQ(QDir(work()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(ftpRoot.path()).entryList(QDir::Files), QStringList({QStringLiteral("VENDAS000123.txt")}));
    EXPECT_EQ(lastRun(form()).resultado(), QStringLiteral("interrompido"));
}

}  // namespace

namespace {

// "Gerar Vendas" over orders not yet posted asks first, "Não" the default:
// "Não" keeps them (and the new files) as they were; "Sim" discards them,
// and the run journal names them.
TEST_F(DemoWindowTest, GerarVendasAsksBeforeDroppingOrdersNotYetPosted) {
    ASSERT_NO_FATAL_FAILURE(copyDemoFiles(QStringLiteral("VENDAS*")));
    {
        NextModal review([](QWidget*) {});
        form().Representante->setText(QStringLiteral("123"));
        form().BitBtn3Click();
        ASSERT_EQ(review.seen(), 1);
    }
    rp::WindowCursors& t = app_->tabelas();

    QString question, defaultAnswer;
    bool reviewShown = false;
    int shownOrders = -1;  // what the received-orders window opened on
    // Answers the question with `button` and closes the received-orders window, while "Gerar Vendas" runs.
    auto gerar = [&](QMessageBox::StandardButton button) {
        question.clear();
        reviewShown = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                question = box->text();
                defaultAnswer = box->defaultButton() ? box->defaultButton()->text() : QString();
                box->button(button)->click();
            } else if (w == &app_->resultadoImportacao()) {
                reviewShown = true;
                shownOrders = t.Pedidos.recordCount();
                w->close();
            }
        });
        watch.start();
        form().Representante->setText(QStringLiteral("7"));
        form().BitBtn3Click();
    };

    gerar(QMessageBox::No);
    EXPECT_TRUE(question.startsWith(QStringLiteral("Há 5 pedidos do vendedor 000123 ainda não atualizados.")))
        << question.toStdString();
    EXPECT_EQ(defaultAnswer, QStringLiteral("Não"));
    EXPECT_FALSE(reviewShown);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form().Status->text(),
              QStringLiteral("Há 5 pedidos do vendedor 000123 ainda não atualizados."));
    t.Pedidos.refresh();
    EXPECT_EQ(t.Pedidos.recordCount(), 5);
    EXPECT_TRUE(QFile::exists(QDir(work()).filePath(QStringLiteral("VENDAS000007_0001.txt"))));

    gerar(QMessageBox::Yes);
    EXPECT_FALSE(question.isEmpty());
    EXPECT_TRUE(reviewShown);
    // The window read the staging the run wrote past its cursors again.
    EXPECT_EQ(shownOrders, 2);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    t.Pedidos.refresh();
    EXPECT_EQ(t.Pedidos.recordCount(), 2);
    QSqlQuery q(t.PedidosSist.connection().database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT DETALHES FROM RP_HISTORICO WHERE COMANDO = 'gerar' "
                              "AND VENDEDOR = '000007' AND RESULTADO = 'concluído'")));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(
        q.value(0).toString().contains(QStringLiteral("Descartados 5 pedidos do vendedor 000123 ainda não "
                                                      "atualizados: 000501, 000502, 000503, 000504, 000505")))
        << q.value(0).toString().toStdString();
}

}  // namespace

namespace {

// On the demo's orders: a total typed by hand that is not the item's own
// arithmetic makes "Atualizar" ask its three ways; "Cancelar" posts nothing.
TEST_F(DemoWindowTest, AnItemTotalTypedByHandMakesAtualizarAskThreeWays) {
    ASSERT_NO_FATAL_FAILURE(copyDemoFiles(QStringLiteral("VENDAS000123*")));
    QString question;
    QStringList answers;
    bool cancelled = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == &app_->resultadoImportacao() && question.isEmpty()) {
            auto* itens = w->findChild<QTableView*>(QStringLiteral("DBGrid2"));
            // The first item of 000501: 10 × 24,90 = 249,00, typed as 240,00.
            itens->model()->setData(itens->model()->index(0, 4), QStringLiteral("240,00"));
            QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            question = box->text() + QLatin1Char('\n') + box->informativeText();
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) != QMessageBox::ActionRole) answers << b->text();
            if (qEnvironmentVariableIsSet("RP_SCREENSHOT_DIR"))
                box->grab().save(QDir(qEnvironmentVariable("RP_SCREENSHOT_DIR"))
                                     .filePath(QStringLiteral("demo_atualizar_pergunta.png")));
            box->button(QMessageBox::No)->click();
            cancelled = true;
        } else if (w == &app_->resultadoImportacao() && cancelled) {
            watch.stop();
            w->close();
        }
    });
    watch.start();
    form().Representante->setText(QStringLiteral("123"));
    form().BitBtn3Click();
    watch.stop();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(question.startsWith(QStringLiteral("1 dos 5 pedidos tem problemas.")))
        << question.toStdString();
    EXPECT_TRUE(
        question.contains(QStringLiteral("Pedido 000501: item 1 (produto 1001) com total 240,00; quantidade "
                                         "× preço menos o desconto dá 249,00")))
        << question.toStdString();
    answers.sort();
    EXPECT_EQ(answers, QStringList({QStringLiteral("Cancelar"), QStringLiteral("Só os sem problemas"),
                                    QStringLiteral("Todos")}));
    rp::WindowCursors& t = app_->tabelas();
    QSqlQuery q(t.PedidosSist.connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

}  // namespace
