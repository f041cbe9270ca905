// The program's command line, run as a separate process: iniciar, configurar,
// usage and the conventions every command follows (--help, --version, Qt's
// options, unknown options).
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "app/cli/commandline.h"
#include "app/installation/demodata.h"
#include "app/installation/settings.h"
#include "app/installation/settingslock.h"
#include "app/windows/configurar.h"
#include "app/windows/settingssource.h"
#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/base/invocation.h"
#include "data/tables/declarations.h"
#include "support/ftpserver.h"
#include "support/pgserver.h"
#include "support/program.h"
#include "support/smalldisk.h"

namespace {

using rp::test::Outcome;

Outcome program(const QStringList& args, const QByteArray& input = {}, bool asNobody = false) {
    return rp::test::runProgram(QStringLiteral(RP_PROGRAM), args, input, 60000, asNobody);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One value from an installation's database file, outside the program.
QVariant scalar(const QString& dbFile, const QString& sql) {
    return rp::test::fileScalar(dbFile, sql);
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString folder() const { return dir_.filePath(QStringLiteral("loja")); }
    QString ini() const { return QDir(folder()).filePath(QStringLiteral("receber-pedidos.ini")); }
    Outcome configurar(const QStringList& args, const QByteArray& input = {}) {
        return program(QStringList{QStringLiteral("--config"), ini(), QStringLiteral("configurar")} + args,
                       input);
    }
    QTemporaryDir dir_;
};

TEST_F(CliTest, IniciarCreatesAnInstallationAndRefusesToOverwriteIt) {
    const Outcome first = program({QStringLiteral("iniciar"), folder()});
    ASSERT_EQ(first.code, 0) << first.err.constData();
    // Where the settings went, and how to reach them: the program does not look there by itself.
    EXPECT_TRUE(first.out.contains(("Configuração gravada em " + ini()).toUtf8())) << first.out.constData();
    // The folder's name has a space in it: the hint quotes it as a shell needs.
    ASSERT_TRUE(ini().contains(QLatin1Char(' ')));
    EXPECT_TRUE(first.out.contains(
        ("Para usar esta instalação: receber-pedidos --config '" + ini() + "'\n").toUtf8()))
        << first.out.constData();
    const QByteArray settings = fileBytes(ini());
    EXPECT_TRUE(settings.contains("RETAGUARDA=dados/retaguarda"));
    EXPECT_TRUE(settings.contains("PASTA=trabalho"));
    EXPECT_TRUE(settings.contains("REGIONAL=pt_BR"));
    EXPECT_TRUE(QDir(folder()).exists(QStringLiteral("trabalho")));
    for (const char* db : {"receber", "retaguarda", "pedidos", "seletor"})
        EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(QStringLiteral("dados/%1/banco.sqlite").arg(db))))
            << db;
    EXPECT_EQ(scalar(QDir(folder()).filePath(QStringLiteral("dados/retaguarda/banco.sqlite")),
                     QStringLiteral("SELECT COUNT(*) FROM Acadclie"))
                  .toInt(),
              0);

    rp::Settings(ini()).setConexao(QStringLiteral("FTP"), QStringLiteral("ftp.loja.com.br"));
    const QByteArray kept = fileBytes(ini());
    const Outcome again = program({QStringLiteral("iniciar"), folder(), QStringLiteral("--demo")});
    EXPECT_EQ(again.code, 1);
    EXPECT_FALSE(again.err.isEmpty());
    EXPECT_EQ(fileBytes(ini()), kept);
}

// Without a folder, the installed program's installation: the settings in
// $XDG_CONFIG_HOME/receber-pedidos, where the program looks for them, and
// the databases and the work folder in $XDG_DATA_HOME/receber-pedidos, named
// in the settings by their whole path.
TEST_F(CliTest, IniciarWithoutAFolderUsesTheUsersConfigAndDataFolders) {
    const QString config = dir_.filePath(QStringLiteral("config"));
    const QString data = dir_.filePath(QStringLiteral("data"));
    const QStringList env{QStringLiteral("XDG_CONFIG_HOME=") + config,
                          QStringLiteral("XDG_DATA_HOME=") + data,
                          QStringLiteral("XDG_STATE_HOME=") + dir_.filePath(QStringLiteral("state"))};
    const auto run = [&](const QStringList& args) {
        return rp::test::runProgram(QStringLiteral(RP_PROGRAM), args, {}, 60000, false, env);
    };
    const Outcome made = run({QStringLiteral("iniciar")});
    ASSERT_EQ(made.code, 0) << made.err.constData();
    const QString ini = config + QStringLiteral("/receber-pedidos/receber-pedidos.ini");
    const QString own = data + QStringLiteral("/receber-pedidos");
    EXPECT_TRUE(made.out.contains(("Configuração gravada em " + ini).toUtf8())) << made.out.constData();
    EXPECT_FALSE(made.out.contains("--config")) << made.out.constData();  // found without it

    QSettings settings(ini, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Geral/PASTA")).toString(), own + QStringLiteral("/trabalho"));
    for (const char* alias : {"RECEBER", "RETAGUARDA", "PEDIDOS", "SELETOR"}) {
        const QString location = settings.value(QStringLiteral("Bancos/") + QLatin1String(alias)).toString();
        EXPECT_EQ(location, own + QStringLiteral("/dados/") + QString::fromLatin1(alias).toLower()) << alias;
        EXPECT_TRUE(QFile::exists(location + QStringLiteral("/banco.sqlite"))) << alias;
    }
    EXPECT_TRUE(QFileInfo(own + QStringLiteral("/trabalho")).isDir());
    EXPECT_FALSE(QFileInfo::exists(config + QStringLiteral("/receber-pedidos/dados")));

    // The program finds it by itself, and a second iniciar leaves it alone.
    const Outcome used = run({QStringLiteral("gerar"), QStringLiteral("123")});
    EXPECT_EQ(used.code, 0) << used.err.constData();
    EXPECT_EQ(used.out, "Arquivos do Vendedor Não Encontrados\n");
    const QByteArray kept = fileBytes(ini);
    EXPECT_EQ(run({QStringLiteral("iniciar")}).code, 1);
    EXPECT_EQ(fileBytes(ini), kept);
    // The demo's companies and FTP folder live beside its settings.
    const Outcome demo = run({QStringLiteral("iniciar"), QStringLiteral("--demo")});
    EXPECT_EQ(demo.code, 2);
    EXPECT_TRUE(demo.err.contains("informe a PASTA")) << demo.err.constData();
}

TEST_F(CliTest, IniciarDemoFillsTheTablesAndTheFtpFolder) {
    const Outcome r = program({QStringLiteral("iniciar"), folder(), QStringLiteral("--demo")});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_FALSE(r.out.contains("demo\n"));
    const QString retaguarda = QDir(folder()).filePath(QStringLiteral("dados/retaguarda/banco.sqlite"));
    const QString pedidos = QDir(folder()).filePath(QStringLiteral("dados/pedidos/banco.sqlite"));
    const QString seletor = QDir(folder()).filePath(QStringLiteral("dados/seletor/banco.sqlite"));
    EXPECT_GE(scalar(retaguarda, QStringLiteral("SELECT COUNT(*) FROM Acadclie")).toInt(), 24);
    EXPECT_EQ(scalar(retaguarda, QStringLiteral("SELECT COUNT(*) FROM Acadprod WHERE PESO_BRUTO > PESO_LIQUI "
                                                "AND PESO_LIQUI > 0")),
              scalar(retaguarda, QStringLiteral("SELECT COUNT(*) FROM Acadprod")));
    EXPECT_EQ(scalar(retaguarda, QStringLiteral("SELECT COUNT(*) FROM Acadvend WHERE CODIGO IN "
                                                "('000001','000007','000123')"))
                  .toInt(),
              3);
    EXPECT_GT(scalar(retaguarda, QStringLiteral("SELECT COUNT(*) FROM Acadfpgt")).toInt(), 0);
    EXPECT_GT(scalar(retaguarda, QStringLiteral("SELECT COUNT(*) FROM AcadTPagto")).toInt(), 0);
    EXPECT_GT(scalar(retaguarda, QStringLiteral("SELECT COUNT(*) FROM Precotbl")).toInt(), 0);
    EXPECT_EQ(scalar(retaguarda, QStringLiteral("SELECT COUNT(*) FROM Parametr")).toInt(), 1);
    EXPECT_EQ(scalar(pedidos, QStringLiteral("SELECT MAX(CODIGO) FROM Acadpedd")).toString(),
              QStringLiteral("000041"));
    EXPECT_EQ(scalar(pedidos, QStringLiteral("SELECT COUNT(*) FROM PEDDITEM WHERE PEDIDO NOT IN "
                                             "(SELECT CODIGO FROM Acadpedd)"))
                  .toInt(),
              0);

    // Three companies, two receiving, each with its own client table, at a path taken from the settings
    // file's folder.
    EXPECT_EQ(scalar(seletor, QStringLiteral("SELECT COUNT(*) FROM Dados")).toInt(), 3);
    EXPECT_EQ(scalar(seletor, QStringLiteral("SELECT COUNT(*) FROM Dados WHERE RECEBE = 'S'")).toInt(), 2);
    for (int n = 1; n <= 3; ++n) {
        const QString dir =
            scalar(seletor, QStringLiteral("SELECT DIRETORIO1 FROM Dados LIMIT 1 OFFSET %1").arg(n - 1))
                .toString();
        EXPECT_TRUE(QDir::isRelativePath(dir)) << dir.toStdString();
        EXPECT_TRUE(scalar(QDir(folder()).filePath(dir + QStringLiteral("/banco.sqlite")),
                           QStringLiteral("SELECT COUNT(*) FROM Acadclie"))
                        .isValid())
            << dir.toStdString();
    }

    // Sales files of two reps in Windows-1252 with CR LF, in the FTP folder the default DIRETORIO names.
    const QDir remote(QDir(folder()).filePath(QStringLiteral("ftp/httpdocs/MobileQuorlen")));
    EXPECT_FALSE(remote.entryList({QStringLiteral("VENDAS000123*.txt")}, QDir::Files).isEmpty());
    EXPECT_FALSE(remote.entryList({QStringLiteral("VENDAS000007*.txt")}, QDir::Files).isEmpty());
    const QByteArray file = fileBytes(remote.filePath(QStringLiteral("VENDAS000123_0001.txt")));
    EXPECT_TRUE(
        file.contains("Esperan\xe7"
                      "a"));                  // ç as one byte
    EXPECT_FALSE(file.contains("\xc3\xa7"));  // and not as UTF-8
    EXPECT_TRUE(file.startsWith("PED000501"));
    EXPECT_TRUE(file.contains("\r\nITE000501"));

    // The demo FTP account, with the password sealed.
    const rp::ConnectionSettings c = rp::Settings(ini()).conexao();
    EXPECT_EQ(c.ftp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.porta, 2121);
    EXPECT_EQ(c.usuario, QStringLiteral("demo"));
    EXPECT_EQ(c.senha, QStringLiteral("demo"));
    EXPECT_FALSE(fileBytes(ini()).contains("SENHA=demo"));
}

TEST_F(CliTest, PasswordComesFromStandardInputAndIsNeverWrittenOut) {
    ASSERT_EQ(program({QStringLiteral("iniciar"), folder()}).code, 0);
    const QByteArray senha = "Xy7-senha-secreta";

    const Outcome set = configurar({QStringLiteral("SENHA")}, senha + "\n");
    EXPECT_EQ(set.code, 0) << set.err.constData();
    const Outcome refused = configurar({QStringLiteral("SENHA"), QStringLiteral("outra-senha")});
    EXPECT_EQ(refused.code, 2);
    const Outcome ftp = configurar({QStringLiteral("FTP"), QStringLiteral("ftp.loja.com.br")});
    EXPECT_EQ(ftp.code, 0);
    const Outcome shown = configurar({QStringLiteral("FTP")});
    EXPECT_EQ(shown.out.trimmed(), QByteArray("ftp.loja.com.br"));

    EXPECT_EQ(rp::Settings(ini()).senha(), QString::fromLatin1(senha));
    for (const Outcome& r : {set, refused, ftp, shown}) {
        EXPECT_FALSE(r.out.contains(senha));
        EXPECT_FALSE(r.err.contains(senha));
        EXPECT_FALSE(r.out.contains("outra-senha"));
    }
    for (const QString& name : QDir(folder()).entryList(QDir::Files))
        EXPECT_FALSE(fileBytes(QDir(folder()).filePath(name)).contains(senha)) << name.toStdString();
}

TEST_F(CliTest, ExitCodesOfBadUsageAndErrors) {
    ASSERT_EQ(program({QStringLiteral("iniciar"), folder()}).code, 0);
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("--config"), ini(), QStringLiteral("configurar"), QStringLiteral("PORTA")}, 0},
        {{QStringLiteral("--config"), ini(), QStringLiteral("configurar"), QStringLiteral("PORTA"),
          QStringLiteral("abc")},
         2},
        {{QStringLiteral("--config"), ini(), QStringLiteral("configurar"), QStringLiteral("SERVIDOR"),
          QStringLiteral("x")},
         2},
        {{QStringLiteral("--config"), ini(), QStringLiteral("configurar")}, 2},
        {{QStringLiteral("--config"), ini(), QStringLiteral("desconhecido")}, 2},
        {{QStringLiteral("--nada")}, 2},
        {{QStringLiteral("iniciar"), QStringLiteral("--demo")}, 2},
        {{QStringLiteral("--config"), dir_.filePath(QStringLiteral("nao-existe.ini")),
          QStringLiteral("configurar"), QStringLiteral("FTP")},
         1},
    };
    for (const auto& c : cases) {
        const Outcome r = program(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << "\n" << r.err.constData();
        if (c.code != 0) {
            EXPECT_FALSE(r.err.isEmpty()) << c.args.join(QLatin1Char(' ')).toStdString();
        }
    }
    EXPECT_EQ(configurar({QStringLiteral("PORTA")}).out.trimmed(), QByteArray("21"));
    EXPECT_EQ(configurar({QStringLiteral("DIRETORIO")}).out.trimmed(), QByteArray("/httpdocs/MobileQuorlen"));
}

// A command gets its options as parsed once by its entry: what follows "--"
// is an argument even when it looks like an option (so "gerar 123 --
// --descartar" discards nothing), and an option given last without its value
// is said by the command in its own words.
TEST_F(CliTest, ACommandsArgumentsAreParsedOnceByItsEntry) {
    ASSERT_EQ(program({QStringLiteral("iniciar"), folder()}).code, 0);
    const struct {
        QStringList args;
        const char* err;
    } cases[] = {
        {{QStringLiteral("gerar"), QStringLiteral("123"), QStringLiteral("--"),
          QStringLiteral("--descartar")},
         "Uso: "},
        {{QStringLiteral("atualizar"), QStringLiteral("123"), QStringLiteral("--"),
          QStringLiteral("--somente-sem-problemas")},
         "Uso: "},
        {{QStringLiteral("receber"), QStringLiteral("--"), QStringLiteral("--todos")}, "Código de vendedor"},
        {{QStringLiteral("historico"), QStringLiteral("--desde")}, "--desde: informe uma data"},
        {{QStringLiteral("historico"), QStringLiteral("12"), QStringLiteral("--sem-envio")},
         "--sem-envio: informe um número de dias"},
        {{QStringLiteral("historico"), QStringLiteral("--sem-envio"), QStringLiteral("2"),
          QStringLiteral("--sem-envio"), QStringLiteral("3")},
         "--sem-envio: informe um número de dias"},
        {{QStringLiteral("gerar"), QStringLiteral("12"), QStringLiteral("--arquivo")}, "Uso: "},
        {{QStringLiteral("relatorio"), QStringLiteral("sintetico"), QStringLiteral("12"),
          QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--pdf"), QStringLiteral("b.pdf")},
         "Uso: "},
    };
    for (const auto& c : cases) {
        const Outcome r = program(QStringList{QStringLiteral("--config"), ini()} + c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(QLatin1Char(' ')).toStdString() << "\n" << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.err)) << c.args.join(QLatin1Char(' ')).toStdString() << "\n"
                                           << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
    }
    const Outcome uri = program(
        {QStringLiteral("iniciar"), dir_.filePath(QStringLiteral("outra")), QStringLiteral("--postgresql")});
    EXPECT_EQ(uri.code, 2);
    EXPECT_TRUE(uri.err.contains("--postgresql: informe o endereço")) << uri.err.constData();
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("outra"))));
}

// configurar changes its own line and nothing else; when it cannot, the file
// stays as it was and the exit code says it was an error, not bad usage.
TEST_F(CliTest, ConfigurarTouchesOnlyItsKeyAndFailsWithoutHarm) {
    ASSERT_EQ(program({QStringLiteral("iniciar"), folder()}).code, 0);
    const QByteArray fresh = fileBytes(ini());
    const auto put = [this](const QByteArray& text) {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };

    // A value that is not UTF-8 elsewhere in the file keeps its bytes.
    ASSERT_TRUE(fresh.contains("USUARIO=\n"));
    const QByteArray latin1 = QByteArray(fresh).replace("USUARIO=\n", "USUARIO=jo\xe3o\n");
    put(latin1);
    const Outcome ok = configurar({QStringLiteral("FTP"), QStringLiteral("127.0.0.9")});
    EXPECT_EQ(ok.code, 0) << ok.err.constData();
    EXPECT_EQ(fileBytes(ini()), QByteArray(latin1).replace("FTP=\n", "FTP=127.0.0.9\n"));

    // A file a Windows editor saved starts with a byte-order mark: it is
    // changed all the same, keeps the mark, and reads back.
    const QByteArray bom = "\xEF\xBB\xBF" + QByteArray(fresh).replace('\n', "\r\n");
    put(bom);
    const Outcome marked = configurar({QStringLiteral("DIRETORIO"), QStringLiteral("/vendas/bom")});
    EXPECT_EQ(marked.code, 0) << marked.err.constData();
    EXPECT_EQ(fileBytes(ini()),
              QByteArray(bom).replace("DIRETORIO=/httpdocs/MobileQuorlen\r\n", "DIRETORIO=/vendas/bom\r\n"));
    EXPECT_EQ(configurar({QStringLiteral("DIRETORIO")}).out.trimmed(), QByteArray("/vendas/bom"));

    // A line without "=" is named, and nothing is written.
    const QByteArray broken = fresh + "linha sem igual\n";
    put(broken);
    const Outcome refused = configurar({QStringLiteral("FTP"), QStringLiteral("127.0.0.8")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("linha sem igual")) << refused.err.constData();
    EXPECT_EQ(fileBytes(ini()), broken);

    // A full disk: the write fails and the file is whole.
    rp::test::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString onDisk = disk.filePath(QStringLiteral("receber-pedidos.ini"));
    {
        QFile f(onDisk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(fresh);
    }
    disk.fill();
    const Outcome full = program({QStringLiteral("--config"), onDisk, QStringLiteral("configurar"),
                                  QStringLiteral("DIRETORIO"), QStringLiteral("/outro/diretorio/de/vendas")});
    EXPECT_EQ(full.code, 1) << full.out.constData();
    EXPECT_TRUE(full.err.contains(onDisk.toUtf8())) << full.err.constData();
    EXPECT_EQ(fileBytes(onDisk), fresh);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".enche"), QStringLiteral(".receber-pedidos.ini.lock"),
                           QStringLiteral("receber-pedidos.ini")}));
}

// configurar runs started together, each a process of its own.
class ConfigurarRuns {
public:
    explicit ConfigurarRuns(QString ini) : ini_(std::move(ini)) {}
    void start(const QString& chave, const QString& valor) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(RP_PROGRAM),
                 {QStringLiteral("--config"), ini_, QStringLiteral("configurar"), chave, valor});
        runs_.push_back(std::move(p));
    }
    bool running() const {
        for (const auto& p : runs_)
            if (p->state() != QProcess::NotRunning) return true;
        return false;
    }
    // Waits for every run; what those that failed said, empty when all ended with 0.
    QString finish() {
        QString failures;
        for (const auto& p : runs_) {
            const bool ended = p->waitForFinished(60000);
            if (!ended || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
                failures += p->arguments().join(QLatin1Char(' ')) + QStringLiteral(": ") +
                            QString::fromUtf8(p->readAllStandardError()) + QLatin1Char('\n');
        }
        runs_.clear();
        return failures;
    }

private:
    QString ini_;
    std::vector<std::unique_ptr<QProcess>> runs_;
};

// The value a key gets in a round: valid for the key, different in every round.
QString roundValue(const QString& chave, int round) {
    if (chave == u"PORTA") return QString::number(2100 + round);
    if (chave == u"TIMEOUT") return QString::number(11 + round);
    if (chave == u"TENTATIVAS") return QString::number(1 + round % 10);
    return chave.toLower() + QStringLiteral("-rodada-") + QString::number(round);
}

// Many configurar runs on different keys at the same moment: each one reads,
// changes and replaces the file, and none may replace it with a text that
// lacks another's change.
TEST_F(CliTest, ConfigurarRunsAtOnceKeepEveryChange) {
    ASSERT_EQ(program({QStringLiteral("iniciar"), folder()}).code, 0);
    const QStringList chaves = {
        QStringLiteral("FTP"),   QStringLiteral("USUARIO"),     QStringLiteral("DIRETORIO"),
        QStringLiteral("PORTA"), QStringLiteral("TIMEOUT"),     QStringLiteral("TENTATIVAS"),
        QStringLiteral("CA"),    QStringLiteral("KNOWN_HOSTS"), QStringLiteral("CHAVE_SSH")};
    int roundsWithALoss = 0;
    for (int round = 0; round < 15; ++round) {
        ConfigurarRuns runs(ini());
        for (const QString& chave : chaves) runs.start(chave, roundValue(chave, round));
        const QString failures = runs.finish();
        EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
        const rp::Settings after(ini());
        bool lost = false;
        for (const QString& chave : chaves) {
            EXPECT_EQ(after.valor(chave).toStdString(), roundValue(chave, round).toStdString())
                << "round " << round << ", " << chave.toStdString();
            lost = lost || after.valor(chave) != roundValue(chave, round);
        }
        roundsWithALoss += lost ? 1 : 0;
    }
    EXPECT_EQ(roundsWithALoss, 0);
}

// The settings dialog stores its boxes while configurar runs change other
// keys: the dialog's values and the runs' values are all in the file.
TEST_F(CliTest, TheSettingsDialogAndConfigurarAtOnceKeepEveryChange) {
    ASSERT_EQ(program({QStringLiteral("iniciar"), folder()}).code, 0);
    rp::Settings settings(ini());
    rp::SettingsSource source(settings);
    rp::TFConfigura dialog(source);
    const QStringList chaves = {QStringLiteral("PORTA"),       QStringLiteral("TIMEOUT"),
                                QStringLiteral("TENTATIVAS"),  QStringLiteral("CA"),
                                QStringLiteral("KNOWN_HOSTS"), QStringLiteral("CHAVE_SSH")};
    const auto type = [](QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    for (int round = 0; round < 8; ++round) {
        ConfigurarRuns runs(ini());
        for (const QString& chave : chaves) runs.start(chave, roundValue(chave, round));
        // The operator opens the dialog, types in every box and goes back, over
        // and over while the runs work.
        QString ftp, usuario, senha, diretorio;
        int times = 0;
        do {
            ++times;
            const QString tag = QStringLiteral("%1-%2").arg(round).arg(times);
            ftp = QStringLiteral("ftp-") + tag;
            usuario = QStringLiteral("usuario-") + tag;
            senha = QStringLiteral("senha-") + tag;
            diretorio = QStringLiteral("/vendas/") + tag;
            dialog.show();
            type(dialog.DBEdit1, ftp);
            type(dialog.DBEdit2, usuario);
            type(dialog.DBEdit3, senha);
            type(dialog.DBEdit4, diretorio);
            QTest::mouseClick(dialog.SpeedButton3, Qt::LeftButton);
            ASSERT_FALSE(dialog.isVisible());
        } while (runs.running() && times < 40);
        const QString failures = runs.finish();
        EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();

        SCOPED_TRACE(
            QStringLiteral("round %1, the dialog stored %2 times").arg(round).arg(times).toStdString());
        const rp::Settings after(ini());
        EXPECT_EQ(after.valor(QStringLiteral("FTP")).toStdString(), ftp.toStdString());
        EXPECT_EQ(after.valor(QStringLiteral("USUARIO")).toStdString(), usuario.toStdString());
        EXPECT_EQ(after.senha().toStdString(), senha.toStdString());
        EXPECT_EQ(after.valor(QStringLiteral("DIRETORIO")).toStdString(), diretorio.toStdString());
        for (const QString& chave : chaves)
            EXPECT_EQ(after.valor(chave).toStdString(), roundValue(chave, round).toStdString())
                << chave.toStdString();
    }
}

// A change that finds the file being changed waits for it; when the other
// one keeps it too long, it gives up naming who holds it, and writes nothing.
TEST_F(CliTest, ASecondChangeWaitsForTheFirstAndNamesItsHolder) {
    ASSERT_EQ(program({QStringLiteral("iniciar"), folder()}).code, 0);
    const QByteArray before = fileBytes(ini());
    {
        const rp::SettingsLock held(ini());
        QElapsedTimer waited;
        waited.start();
        const Outcome r = configurar({QStringLiteral("FTP"), QStringLiteral("ftp.travado")});
        EXPECT_EQ(r.code, 1) << r.out.constData();
        EXPECT_GE(waited.elapsed(), rp::SettingsLock::kEsperaMs - 100);
        const QString said = QString::fromUtf8(r.err);
        EXPECT_TRUE(said.contains(
            QStringLiteral("O arquivo de configuração %1 está sendo alterado por outro programa").arg(ini())))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("processo %1 (app_cli_test)").arg(::getpid())))
            << said.toStdString();
        EXPECT_EQ(fileBytes(ini()), before);
    }

    // Let go within the wait, the waiting run goes on and its change is kept.
    std::optional<rp::SettingsLock> held(std::in_place, ini());
    ConfigurarRuns runs(ini());
    runs.start(QStringLiteral("FTP"), QStringLiteral("ftp.depois"));
    QTest::qWait(1000);
    EXPECT_TRUE(runs.running());
    held.reset();
    const QString failures = runs.finish();
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    EXPECT_EQ(rp::Settings(ini()).valor(QStringLiteral("FTP")), QStringLiteral("ftp.depois"));
}

// A settings file made read-only is refused with a sentence that names it,
// and stays as it was: never replaced by a rename, which only the folder's
// permissions would stop. Tried as its owner and, when the tests run as
// root (who may write anything), as another user.
TEST_F(CliTest, AReadOnlySettingsFileIsRefusedAndKept) {
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    const struct {
        const char* name;
        bool asNobody;
        bool ownedByNobody;
        QFile::Permissions mode;
        const char* said;
    } cases[] = {
        {"marked read-only, its owner runs it", false, false,
         QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, "está marcado como somente leitura"},
        {"marked read-only, another user owns and runs it", true, true,
         QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, "está marcado como somente leitura"},
        {"another user's file, this one may only read it", true, false,
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther,
         "não pode ser gravado por este usuário"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNobody && !root) {
            std::cout << "[ SKIPPED  ] " << c.name << ": needs root to run as another user" << std::endl;
            continue;
        }
        const QString f =
            dir_.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString file = QDir(f).filePath(QStringLiteral("receber-pedidos.ini"));
        ASSERT_EQ(program({QStringLiteral("iniciar"), f}).code, 0);
        if (root) {
            // The folder open to everyone: nothing but the file's own mode stands in the way.
            ASSERT_EQ(QProcess::execute(QStringLiteral("chmod"),
                                        {QStringLiteral("-R"), QStringLiteral("a+rwX"), dir_.path()}),
                      0);
            if (c.ownedByNobody) {
                ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kNobody, kNobody), 0);
            }
        }
        ASSERT_TRUE(QFile::setPermissions(file, c.mode));
        const QByteArray before = fileBytes(file);
        const QStringList names = QDir(f).entryList(QDir::Files | QDir::Hidden);

        const Outcome r = program({QStringLiteral("--config"), file, QStringLiteral("configurar"),
                                   QStringLiteral("FTP"), QStringLiteral("ftp.proibido")},
                                  {}, c.asNobody);
        EXPECT_EQ(r.code, 1) << r.out.constData();
        const QString said = QString::fromUtf8(r.err);
        EXPECT_TRUE(said.contains(QStringLiteral("O arquivo de configuração %1 ").arg(file)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("não foi alterado"))) << said.toStdString();
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_EQ(QFile::permissions(file) & 0x7077, c.mode);
        EXPECT_EQ(QDir(f).entryList(QDir::Files | QDir::Hidden), names);
    }
}

// What went wrong, in Portuguese, naming the file and what to do, SQLite's
// own words kept after it. A work folder or settings file that is not there
// or cannot be read is an error; a rep without files keeps its message and
// exit code.
TEST_F(CliTest, FailuresNameTheFileAndWhatToDo) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<void(const QString& folder)> breakIt;
        bool unreadable;  // tried as another user when running as root
        int code;
        QStringList expected;
    } cases[] = {
        {"damaged database",
         [](const QString& f) {
             QFile db(QDir(f).filePath(QStringLiteral("dados/receber/banco.sqlite")));
             ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
             db.write(QByteArray(8192, 'x'));
         },
         false,
         1,
         {"dados/receber/banco.sqlite", "não é um banco de dados válido", "(file is not a database)"}},
        {"work folder missing",
         [](const QString& f) {
             ASSERT_TRUE(QDir(QDir(f).filePath(QStringLiteral("trabalho"))).removeRecursively());
         },
         false,
         1,
         {"trabalho", "não existe", "PASTA"}},
        {"work folder unreadable",
         [](const QString& f) {
             ASSERT_TRUE(QFile::setPermissions(QDir(f).filePath(QStringLiteral("trabalho")), {}));
         },
         true,
         1,
         {"trabalho", "não pode ser lida"}},
        {"settings file unreadable",
         [](const QString& f) {
             ASSERT_TRUE(QFile::setPermissions(QDir(f).filePath(QStringLiteral("receber-pedidos.ini")), {}));
         },
         true,
         1,
         {"receber-pedidos.ini", "Não foi possível ler o arquivo de configuração"}},
        {"no files of the rep", [](const QString&) {}, false, 0, {"Arquivos do Vendedor Não Encontrados"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString f =
            dir_.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_EQ(program({QStringLiteral("iniciar"), f}).code, 0);
        if (c.unreadable && root) {
            // Everything open to the other user but what the case takes away.
            ASSERT_EQ(QProcess::execute(QStringLiteral("chmod"),
                                        {QStringLiteral("-R"), QStringLiteral("a+rwX"), dir_.path()}),
                      0);
        }
        c.breakIt(f);
        const Outcome r =
            program({QStringLiteral("--config"), QDir(f).filePath(QStringLiteral("receber-pedidos.ini")),
                     QStringLiteral("gerar"), QStringLiteral("123")},
                    {}, c.unreadable && root);
        EXPECT_EQ(r.code, c.code) << r.err.constData();
        const QByteArray said = c.code == 0 ? r.out : r.err;
        for (const QString& e : c.expected) EXPECT_TRUE(said.contains(e.toUtf8())) << said.constData();
        EXPECT_FALSE(said.contains("Parameter count mismatch"));
        EXPECT_FALSE(said.contains("Alias de banco de dados"));
    }
}

// A copied installation works on its own companies: their folders are kept
// relative to the settings file, as the database locations are.
TEST_F(CliTest, ACopiedInstallationWritesIntoItsOwnCompanies) {
    ASSERT_EQ(program({QStringLiteral("iniciar"), folder(), QStringLiteral("--demo")}).code, 0);
    const QString copy = dir_.filePath(QStringLiteral("copia"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), folder(), copy}), 0);
    ASSERT_TRUE(
        QFile::copy(QDir(copy).filePath(QStringLiteral("ftp/httpdocs/MobileQuorlen/VENDAS000123_0001.txt")),
                    QDir(copy).filePath(QStringLiteral("trabalho/VENDAS000123_0001.txt"))));
    const auto clients = [](const QString& installation, int empresa) {
        return scalar(QDir(installation)
                          .filePath(QStringLiteral("dados/empresas/empresa%1/banco.sqlite").arg(empresa)),
                      QStringLiteral("SELECT COUNT(*) FROM Acadclie"))
            .toInt();
    };
    const int before[] = {clients(folder(), 1), clients(folder(), 2), clients(copy, 1), clients(copy, 2)};

    const Outcome r =
        program({QStringLiteral("--config"), QDir(copy).filePath(QStringLiteral("receber-pedidos.ini")),
                 QStringLiteral("gerar"), QStringLiteral("123")});
    ASSERT_EQ(r.code, 0) << r.err.constData();

    // The new client of the file reached the copy's two receiving companies, and the original's stayed as
    // they were.
    EXPECT_EQ(clients(copy, 1), before[2] + 1);
    EXPECT_EQ(clients(copy, 2), before[3] + 1);
    EXPECT_EQ(clients(folder(), 1), before[0]);
    EXPECT_EQ(clients(folder(), 2), before[1]);
}

// --version and Qt's own options, before anything else; Qt's options are the
// windows' and change nothing for a command.
TEST(CliConventions, VersionAndQtOptions) {
    const QByteArray version = "receber-pedidos " RP_VERSION "\n";
    const QStringList cases[] = {
        {QStringLiteral("--version")},
        {QStringLiteral("-v")},
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")},
        {QStringLiteral("-style=Fusion"), QStringLiteral("-reverse"), QStringLiteral("--version")},
    };
    for (const QStringList& args : cases) {
        const Outcome r = program(args);
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, version) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    }
    const Outcome help =
        program({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-h")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("Uso:")) << help.out.constData();
}

// A demo installation with its FTP server, and a way to see that a command
// did nothing: every file of the installation (bytes included), and the FTP
// server's log of commands.
class CommandConventionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.filePath(QStringLiteral("loja"));
        ini_ = QDir(folder_).filePath(QStringLiteral("receber-pedidos.ini"));
        ASSERT_EQ(program({QStringLiteral("iniciar"), folder_, QStringLiteral("--demo")}).code, 0);
        const QDir remote(rp::DemoData::remoteDirectory(folder_));
        ASSERT_TRUE(QFile::copy(remote.filePath(QStringLiteral("VENDAS000007_0001.txt")),
                                QDir(folder_).filePath(QStringLiteral("trabalho/VENDAS000007_0001.txt"))));
        server_ = std::make_unique<rp::test::FtpServer>(rp::DemoData::ftpRoot(folder_),
                                                        QStringList{QStringLiteral("--verbose")});
        rp::Settings settings(ini_);
        settings.setConexao(QStringLiteral("PORTA"), QString::number(server_->port()));
        settings.setConexao(QStringLiteral("USUARIO"), QString::fromLatin1(rp::test::FtpServer::kUser));
        settings.setSenha(QString::fromLatin1(rp::test::FtpServer::kPassword));
        before_ = snapshot();
    }

    Outcome run(const QStringList& args) {
        return program(QStringList{QStringLiteral("--config"), ini_} + args);
    }
    // Every file under the test's folder with a digest of its bytes.
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(dir_.path()).relativeFilePath(path),
                         QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha1));
        }
        return files;
    }
    // How many FTP sessions the server had; it is stopped, so its log is whole.
    int sessions() {
        server_->stop();
        return int(server_->log().count(QStringLiteral("FTP session opened")));
    }

    QTemporaryDir dir_;
    QString folder_;
    QString ini_;
    std::unique_ptr<rp::test::FtpServer> server_;
    QMap<QString, QByteArray> before_;
};

// Each command's --help (or -h) prints that command's usage, whatever comes
// before it, and does nothing else: no connection, no file, no row.
TEST_F(CommandConventionsTest, EachCommandsHelpPrintsItsUsageAndDoesNothingElse) {
    const QString nova = dir_.filePath(QStringLiteral("nova"));
    const QString pdf = dir_.filePath(QStringLiteral("r.pdf"));
    const struct {
        QString command;
        QStringList args;
    } cases[] = {
        {QStringLiteral("receber"), {QStringLiteral("--help")}},
        {QStringLiteral("receber"), {QStringLiteral("123"), QStringLiteral("-h")}},
        {QStringLiteral("gerar"), {QStringLiteral("7"), QStringLiteral("--help")}},
        {QStringLiteral("gerar"),
         {QStringLiteral("7"), QStringLiteral("--arquivo"), QStringLiteral("x.txt"),
          QStringLiteral("--help")}},
        {QStringLiteral("verificar"), {QStringLiteral("123"), QStringLiteral("--help")}},
        {QStringLiteral("atualizar"), {QStringLiteral("--help"), QStringLiteral("123")}},
        {QStringLiteral("historico"), {QStringLiteral("--help")}},
        {QStringLiteral("migrar"), {QStringLiteral("--help")}},
        {QStringLiteral("relatorio"),
         {QStringLiteral("sintetico"), QStringLiteral("123"), QStringLiteral("--pdf"), pdf,
          QStringLiteral("--help")}},
        {QStringLiteral("configurar"),
         {QStringLiteral("FTP"), QStringLiteral("outro.host"), QStringLiteral("--help")}},
        {QStringLiteral("configurar"), {QStringLiteral("SENHA"), QStringLiteral("--help")}},
    };
    QStringList covered;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.command + QLatin1Char(' ') + c.args.join(QLatin1Char(' '))).toStdString());
        const Outcome r = run(QStringList{c.command} + c.args);
        EXPECT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        const QByteArray first = r.out.left(r.out.indexOf('\n'));
        EXPECT_TRUE(first.startsWith("Uso: receber-pedidos [--config ARQUIVO] " + c.command.toUtf8() + ' ') ||
                    first == "Uso: receber-pedidos [--config ARQUIVO] " + c.command.toUtf8())
            << first.constData();
        EXPECT_TRUE(r.out.contains("--help")) << r.out.constData();
        covered << c.command;
    }
    const Outcome iniciar =
        program({QStringLiteral("iniciar"), nova, QStringLiteral("--demo"), QStringLiteral("--help")});
    EXPECT_EQ(iniciar.code, 0);
    EXPECT_TRUE(iniciar.out.startsWith("Uso: receber-pedidos iniciar [PASTA]")) << iniciar.out.constData();
    covered << QStringLiteral("iniciar");

    EXPECT_FALSE(QFileInfo::exists(nova));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(snapshot(), before_);
    covered.removeDuplicates();
    covered.sort();
    QStringList commands = rp::cli::CommandLine::commands();
    commands.sort();
    EXPECT_EQ(covered, commands);

    // The same installation does connect and fetch when asked to: that one
    // receive is the only session the server saw.
    ASSERT_EQ(run({QStringLiteral("receber"), QStringLiteral("123")}).code, 0);
    EXPECT_NE(snapshot(), before_);
    EXPECT_EQ(sessions(), 1);
}

// An option no one knows is refused with the usage and exit code 2, before
// anything is done; an option missing its value keeps the command's own message.
TEST_F(CommandConventionsTest, UnknownOptionsAreRefusedWithTheUsage) {
    const QString nova = dir_.filePath(QStringLiteral("nova"));
    const struct {
        QStringList args;
        bool withConfig;
        QByteArray said;
        QByteArray usage;
    } cases[] = {
        {{QStringLiteral("--nada")}, false, "Opção desconhecida: --nada", "Veja: receber-pedidos --help"},
        {{QStringLiteral("-x"), QStringLiteral("gerar"), QStringLiteral("7")},
         true,
         "Opção desconhecida: -x",
         "Veja: receber-pedidos --help"},
        {{QStringLiteral("receber"), QStringLiteral("123"), QStringLiteral("--todas")},
         true,
         "Opção desconhecida: --todas",
         "Veja: receber-pedidos receber --help"},
        {{QStringLiteral("receber"), QStringLiteral("123"), QStringLiteral("--todos")},
         true,
         "receber: informe VENDEDOR ou --todos, não os dois",
         "Uso: receber-pedidos [--config ARQUIVO] receber VENDEDOR | receber --todos"},
        {{QStringLiteral("atualizar"), QStringLiteral("--forcar"), QStringLiteral("123")},
         true,
         "Opção desconhecida: --forcar",
         "Veja: receber-pedidos atualizar --help"},
        {{QStringLiteral("gerar"), QStringLiteral("7"), QStringLiteral("-arquivos=x")},
         true,
         "Opção desconhecida: -arquivos",
         "Veja: receber-pedidos gerar --help"},
        {{QStringLiteral("iniciar"), nova, QStringLiteral("--demo=sim")},
         false,
         "A opção --demo não aceita valor",
         "iniciar --help"},
        {{QStringLiteral("gerar"), QStringLiteral("7"), QStringLiteral("--arquivo")},
         true,
         "",
         "gerar VENDEDOR [--arquivo CAMINHO]"},
        {{QStringLiteral("historico"), QStringLiteral("--desde")},
         true,
         "--desde: informe uma data",
         "historico"},
        {{QStringLiteral("--config")}, false, "--config: informe o ARQUIVO", "--help"},
        {{QStringLiteral("verificar"), QStringLiteral("123"), QStringLiteral("--config")},
         false,
         "--config: informe o ARQUIVO",
         "verificar --help"},
        {{QStringLiteral("receber"), QStringLiteral("123"), QStringLiteral("--config"),
          QStringLiteral("outro.ini")},
         true,
         "--config dado mais de uma vez",
         "receber --help"},
        {{QStringLiteral("iniciar"), nova, QStringLiteral("--config"), ini_},
         false,
         "iniciar não usa --config",
         "--help"},
        {{QStringLiteral("--config"), ini_, QStringLiteral("iniciar"), nova},
         false,
         "iniciar não usa --config",
         "--help"},
        {{QStringLiteral("iniciar"), nova, QStringLiteral("--postgresql")},
         false,
         "iniciar: --postgresql: informe o endereço",
         "--help"},
        {{QStringLiteral("iniciar"), nova, QStringLiteral("--postgresql"), QStringLiteral("/srv/retaguarda")},
         false,
         "--postgresql espera um endereço postgresql://",
         "--help"},
        // Refused before any connection: the password belongs in the password file.
        {{QStringLiteral("iniciar"), nova, QStringLiteral("--postgresql"),
          QStringLiteral("postgresql://pedidos:segredo@127.0.0.1:1/retaguarda")},
         false,
         "não pode conter a senha: guarde-a no arquivo de senhas do PostgreSQL (~/.pgpass, ou o arquivo "
         "indicado por PGPASSFILE)",
         "--help"},
        {{QStringLiteral("iniciar"), nova, QStringLiteral("--postgresql"),
          QStringLiteral("postgresql://pedidos@127.0.0.1:1/retaguarda?password=segredo")},
         false,
         "não pode conter a senha",
         "--help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = c.withConfig ? run(c.args) : program(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.usage)) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_FALSE(r.err.contains("segredo")) << r.err.constData();
        // An unknown option is one line and where to look, not the whole help.
        if (c.said.startsWith("Opção desconhecida")) {
            EXPECT_EQ(r.err, c.said + "\n" + c.usage + "\n");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(nova));
    EXPECT_EQ(snapshot(), before_);
    EXPECT_EQ(sessions(), 0);
}

// An empty rep code is bad usage on every command that takes one: exit 2,
// the reason and the usage on standard error, nothing done; so it is where
// there is no settings file at all, which is never looked for.
TEST_F(CommandConventionsTest, AnEmptyRepCodeIsBadUsageOnEveryCommand) {
    const QString pdf = dir_.filePath(QStringLiteral("r.pdf"));
    const struct {
        QStringList args;
        QByteArray said;
    } cases[] = {
        {{QStringLiteral("receber"), QString()}, "Vendedor Não Informado!"},
        {{QStringLiteral("gerar"), QString()}, "Clique em Receber para Selecionar o Vendedor"},
        {{QStringLiteral("gerar"), QString(), QStringLiteral("--arquivo"), QStringLiteral("VENDAS.txt")},
         "Clique em Receber para Selecionar o Vendedor"},
        {{QStringLiteral("verificar"), QString()}, "Vendedor Não Informado!"},
        {{QStringLiteral("atualizar"), QString()}, "Vendedor Não Informado!"},
        {{QStringLiteral("historico"), QString()}, "Vendedor Não Informado!"},
        {{QStringLiteral("relatorio"), QStringLiteral("sintetico"), QString(), QStringLiteral("--pdf"), pdf},
         "Vendedor Não Informado!"},
        {{QStringLiteral("atualizar"), QStringLiteral("  ")}, "Código de vendedor inválido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.startsWith(c.said)) << r.err.constData();
        EXPECT_TRUE(r.err.contains("\nUso: receber-pedidos [--config ARQUIVO] " + c.args.first().toUtf8()))
            << r.err.constData();
        const Outcome nowhere =
            program(QStringList{QStringLiteral("--config"), dir_.filePath(QStringLiteral("nao-existe.ini"))} +
                    c.args);
        EXPECT_EQ(nowhere.code, 2) << nowhere.err.constData();
        EXPECT_EQ(nowhere.err, r.err);
    }
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(snapshot(), before_);
    EXPECT_EQ(sessions(), 0);
}

// --config and --verbose work after the command as they do before it.
TEST_F(CommandConventionsTest, TheProgramsOptionsAreTakenAfterTheCommandToo) {
    const Outcome after = program({QStringLiteral("verificar"), QStringLiteral("123"),
                                   QStringLiteral("--config"), ini_, QStringLiteral("--verbose")});
    const Outcome before = program({QStringLiteral("--config"), ini_, QStringLiteral("--verbose"),
                                    QStringLiteral("verificar"), QStringLiteral("123")});
    EXPECT_EQ(after.code, before.code) << after.err.constData();
    EXPECT_NE(after.code, 2) << after.err.constData();
    EXPECT_EQ(after.out, before.out);
    // Verbose: the support log's lines, naming the settings file it was given.
    EXPECT_TRUE(after.err.contains(("rp.app INFO: Configuração " + ini_).toUtf8())) << after.err.constData();

    const Outcome received =
        program({QStringLiteral("receber"), QStringLiteral("123"), QStringLiteral("--config"), ini_});
    EXPECT_EQ(received.code, 0) << received.err.constData();
    EXPECT_TRUE(received.out.contains("2 Arquivo(s) Recebido(s) com Sucesso!")) << received.out.constData();
}

// No line of the program's help, of any command's help, or of a usage text a
// command prints is wider than 80 columns.
TEST(CliConventions, EveryHelpFitsInEightyColumns) {
    QList<QStringList> calls{{QStringLiteral("--help")}};
    for (const QString& command : rp::cli::CommandLine::commands())
        calls << QStringList{command, QStringLiteral("--help")};
    for (const QStringList& args : calls) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const rp::test::TextOutcome r = rp::test::runProgramText(QStringLiteral(RP_PROGRAM), args);
        ASSERT_EQ(r.code, 0);
        ASSERT_GT(r.out.count(QLatin1Char('\n')), 3);
        for (const QString& line : r.out.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 80) << line.toStdString();
    }
    for (const QString& command : rp::cli::CommandLine::commands()) {
        const QString usage = rp::cli::CommandLine::usage(command);
        EXPECT_TRUE(usage.startsWith(QStringLiteral("Uso: receber-pedidos "))) << usage.toStdString();
        for (const QString& line : usage.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 80) << line.toStdString();
    }
}

// The README's command list and the manual page's command headings are the
// forms the program takes, every one of them and no other.
TEST(CliConventions, ReadmeAndManualPageListTheCommandsAsTheProgramTakesThem) {
    QStringList readme;
    {
        const QString text = QString::fromUtf8(fileBytes(QStringLiteral(RP_SOURCE_DIR "/README.md")));
        const qsizetype section = text.indexOf(QStringLiteral("\n## Command line\n"));
        ASSERT_GE(section, 0);
        const qsizetype open = text.indexOf(QStringLiteral("```\n"), section);
        const qsizetype close = text.indexOf(QStringLiteral("```\n"), open + 4);
        ASSERT_GT(close, open);
        // Each line: the synopsis, two spaces or more, what it does.
        static const QRegularExpression synopsis(QStringLiteral("^(receber-pedidos .*?)(?:\\s{2,}.*)?$"));
        for (const QString& line : text.mid(open + 4, close - open - 4).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = synopsis.match(line);
            if (m.hasMatch()) readme << m.captured(1);
        }
    }
    EXPECT_EQ(readme.join(QLatin1Char('\n')).toStdString(),
              rp::cli::CommandLine::synopses().join(QLatin1Char('\n')).toStdString());

    // The manual page as man shows it: each heading of COMANDOS indented
    // seven columns, the text under it further in (on the same line after a
    // heading shorter than that).
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"), {QStringLiteral("-l"), QStringLiteral("-P"), QStringLiteral("cat"),
                                      QStringLiteral(RP_SOURCE_DIR "/dist/receber-pedidos.1.in")});
    ASSERT_TRUE(man.waitForFinished(30000));
    const QString page = QString::fromUtf8(man.readAllStandardOutput());
    const qsizetype from = page.indexOf(QStringLiteral("\nCOMANDOS\n"));
    const qsizetype to = page.indexOf(QRegularExpression(QStringLiteral("\n[A-ZÇÕ]+\n")), from + 1);
    ASSERT_GE(from, 0) << page.toStdString();
    const QStringList forms = rp::cli::CommandLine::forms();
    QStringList headings;
    static const QRegularExpression heading(QStringLiteral("^ {7}(\\S.*)$"));
    for (const QString& line : page.mid(from, to - from).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = heading.match(line);
        if (!m.hasMatch()) continue;
        const QString shown = m.captured(1).trimmed();
        QString form = shown;  // a heading that is no form stays as it is, and fails
        for (const QString& f : forms)
            if ((shown == f || shown.startsWith(f + QLatin1Char(' '))) &&
                (form == shown || f.size() > form.size()))
                form = f;
        headings << form;
    }
    EXPECT_EQ(headings.join(QLatin1Char('\n')).toStdString(), forms.join(QLatin1Char('\n')).toStdString());
}

// An installation whose back office is a database on a PostgreSQL server (the
// tests' own, reached through its password file as an office machine would).
class PostgresCliTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        uri_ = rp::test::PgServer::shared().createDatabase();
    }
    void TearDown() override { rp::test::PgServer::shared().dropDatabase(uri_); }
    Outcome iniciar(const QString& pasta, bool demo = false) {
        QStringList args{QStringLiteral("iniciar"), pasta, QStringLiteral("--postgresql"), uri_};
        if (demo) args << QStringLiteral("--demo");
        return program(args);
    }
    Outcome run(const QString& iniPath, const QStringList& args, const QStringList& env = {}) {
        return rp::test::runProgram(QStringLiteral(RP_PROGRAM),
                                    QStringList{QStringLiteral("--config"), iniPath} + args, {}, 60000, false,
                                    env);
    }
    // One value from the server database, on a connection of its own.
    QVariant server(const QString& sql) {
        rp::Connection c(uri_, QString());
        rp::Statement st(c, sql);
        return st.scalar();
    }
    void serverExec(const QString& sql) {
        rp::Connection c(uri_, QString());
        c.exec(sql);
    }
    qint64 count(const QString& sql) { return server(sql).toLongLong(); }
    QString path(const QString& relative) const { return QDir(folder()).filePath(relative); }
    QString uri_;
};

TEST_F(PostgresCliTest, IniciarPutsTheBackOfficeOnTheServerAndTheOrdersGoThere) {
    const Outcome r = iniciar(folder(), true);
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    const QMap<QString, QString> bancos = rp::Settings(ini()).bancos();
    EXPECT_EQ(bancos, (QMap<QString, QString>{{QStringLiteral("RECEBER"), QStringLiteral("dados/receber")},
                                              {QStringLiteral("RETAGUARDA"), uri_},
                                              {QStringLiteral("PEDIDOS"), uri_},
                                              {QStringLiteral("SELETOR"), uri_}}));
    // Only the staging database is local.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("dados/receber/banco.sqlite"))));
    for (const char* db : {"retaguarda", "pedidos", "seletor"})
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dados/%1").arg(db)))) << db;

    // Every declared table of the back office, each with its identity column, and the program's own.
    for (const char* alias : {"RETAGUARDA", "PEDIDOS", "SELETOR"})
        for (const rp::TableDecl* t : rp::decl::tablesOfDatabase(QString::fromLatin1(alias)))
            EXPECT_EQ(
                count(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = "
                                     "'%1' AND column_name = 'RP_ID' AND is_identity = 'YES'")
                          .arg(t->tableName())),
                1)
                << t->tableName().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pg_class WHERE relkind = 'r' AND relname IN "
                                   "('rp_historico', 'rp_pedidos_atualizados')")),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'ix_Acadclie_CODIGO'")),
              1);

    // The demo's rows are on the server; its companies are folders beside the settings.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"Acadclie\"")), 30);
    EXPECT_EQ(server(QStringLiteral("SELECT max(\"CODIGO\") FROM \"Acadpedd\"")).toString(),
              QStringLiteral("000041"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"Dados\" WHERE \"RECEBE\" = 'S'")), 2);
    const auto companyClients = [this](int n) {
        return scalar(path(QStringLiteral("dados/empresas/empresa%1/banco.sqlite").arg(n)),
                      QStringLiteral("SELECT COUNT(*) FROM Acadclie"))
            .toInt();
    };
    const int before[] = {companyClients(1), companyClients(2), companyClients(3)};
    EXPECT_EQ(before[0], 30);

    // The demo's sales files, staged and posted as on a local installation.
    const QDir remote(rp::DemoData::remoteDirectory(folder()));
    for (const QString& name : remote.entryList({QStringLiteral("VENDAS*.txt")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(remote.filePath(name), path(QStringLiteral("trabalho/") + name)));
    const Outcome gerar = run(ini(), {QStringLiteral("gerar"), QStringLiteral("123")});
    ASSERT_EQ(gerar.code, 0) << gerar.err.constData();
    EXPECT_TRUE(gerar.out.contains("5 pedidos recebidos")) << gerar.out.constData();
    const Outcome atualizar = run(ini(), {QStringLiteral("atualizar"), QStringLiteral("123")});
    ASSERT_EQ(atualizar.code, 0) << atualizar.err.constData();
    EXPECT_TRUE(atualizar.out.contains("Atualização Concluida!")) << atualizar.out.constData();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"Acadpedd\"")), 46);
    EXPECT_EQ(server(QStringLiteral("SELECT max(\"CODIGO\") FROM \"Acadpedd\"")).toString(),
              QStringLiteral("000046"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"PEDDITEM\" WHERE \"PEDIDO\" > '000041'")), 17);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM rp_pedidos_atualizados")), 5);
    // The two clients the files register (000031 and 000032), on the server and in the receiving companies.
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM \"Acadclie\" WHERE \"CODIGO\" IN ('000031', '000032')")),
        2);
    EXPECT_EQ(companyClients(1), before[0] + 2);
    EXPECT_EQ(companyClients(2), before[1] + 2);
    EXPECT_EQ(companyClients(3), before[2]);
    const Outcome historico = run(ini(), {QStringLiteral("historico")});
    EXPECT_EQ(historico.code, 0) << historico.err.constData();
    EXPECT_TRUE(historico.out.contains("Pedido 000505 atualizado como 000046")) << historico.out.constData();

    // The folder is taken; another installation on the same database keeps every row; the demo
    // goes into an empty database only.
    const QByteArray kept = fileBytes(ini());
    EXPECT_EQ(iniciar(folder()).code, 1);
    EXPECT_EQ(fileBytes(ini()), kept);
    const QString segunda = dir_.filePath(QStringLiteral("segunda"));
    const Outcome again = iniciar(segunda);
    ASSERT_EQ(again.code, 0) << again.err.constData();
    EXPECT_TRUE(again.out.contains("Tabela já existente mantida como está: Acadpedd"))
        << again.out.constData();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"Acadpedd\"")), 46);
    const QString terceira = dir_.filePath(QStringLiteral("terceira"));
    const Outcome demo = iniciar(terceira, true);
    EXPECT_EQ(demo.code, 1);
    EXPECT_TRUE(demo.err.contains("já tem dados")) << demo.err.constData();
    EXPECT_FALSE(QFileInfo::exists(QDir(terceira).filePath(QStringLiteral("receber-pedidos.ini"))));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"Acadclie\"")), 32);
}

// A back-office table another program made, spelt its own way: iniciar keeps
// it as it is (no second table beside it, no index added, its rows there).
TEST_F(PostgresCliTest, IniciarKeepsAnotherProgramsTableAsItIs) {
    serverExec(QStringLiteral("CREATE TABLE acadclie (id serial PRIMARY KEY, codigo varchar(6), nome text)"));
    serverExec(QStringLiteral("INSERT INTO acadclie (codigo, nome) VALUES ('000001', 'Cliente antigo')"));
    const Outcome r = iniciar(folder());
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Tabela já existente mantida como está: acadclie")) << r.out.constData();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pg_class WHERE upper(relname) = 'ACADCLIE'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = 'acadclie'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = "
                                   "'acadclie'")),
              3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM acadclie")), 1);
    // The other declared tables were made.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"Acadprod\"")), 0);
}

// What [Bancos] may not hold is refused at start-up with its reason, and a
// password written into a location shows neither there nor in the support log.
TEST_F(PostgresCliTest, StartUpRefusesAServerForTheStagingAndAPasswordInALocation) {
    ASSERT_EQ(iniciar(folder()).code, 0);
    QUrl withPassword(uri_);
    withPassword.setPassword(QStringLiteral("segredo"));
    const struct {
        const char* alias;
        QString location;
        QByteArray said;
    } cases[] = {
        {"RECEBER", uri_,
         "O banco de dados RECEBER guarda os pedidos recebidos nesta máquina e deve ser uma pasta local"},
        {"RECEBER", withPassword.toString(), "não pode conter a senha"},
        {"RETAGUARDA", withPassword.toString(),
         "não pode conter a senha: guarde-a no arquivo de senhas do PostgreSQL (~/.pgpass, ou o arquivo "
         "indicado por PGPASSFILE)"},
        {"PEDIDOS", uri_ + QStringLiteral("?password=segredo"), "não pode conter a senha"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        // A file per case, beside the first: the same relative RECEBER, no cached read of the last one.
        const QString caso = path(QStringLiteral("caso%1.ini").arg(++n));
        ASSERT_TRUE(QFile::copy(ini(), caso));
        {
            QSettings s(caso, QSettings::IniFormat);
            s.setValue(QStringLiteral("Bancos/") + QString::fromLatin1(c.alias), c.location);
        }
        const QString state = dir_.filePath(QStringLiteral("estado%1").arg(n));
        const Outcome r = run(caso, {QStringLiteral("gerar"), QStringLiteral("123")},
                              {QStringLiteral("XDG_STATE_HOME=") + state});
        EXPECT_EQ(r.code, 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
        const QByteArray log =
            fileBytes(QDir(state).filePath(QStringLiteral("receber-pedidos/receber-pedidos.log")));
        EXPECT_FALSE(log.isEmpty());
        EXPECT_FALSE(r.err.contains("segredo")) << r.err.constData();
        EXPECT_FALSE(log.contains("segredo")) << log.constData();
    }
}

// migrar gives a back office on the server the program's own tables it
// lacks, says which, and changes no table of the back office.
TEST_F(PostgresCliTest, MigrarAddsTheOwnTablesToABackOfficeOnTheServer) {
    ASSERT_EQ(iniciar(folder()).code, 0);
    serverExec(QStringLiteral("DROP TABLE rp_historico, rp_pedidos_atualizados"));
    // Every column and index of the back office's own tables.
    const auto backOffice = [this] {
        return server(QStringLiteral(
                          "SELECT string_agg(table_name || '.' || column_name || ':' || data_type, "
                          "',' ORDER BY table_name, ordinal_position) FROM information_schema.columns "
                          "WHERE table_schema = 'public' AND table_name NOT LIKE 'rp\\_%'"))
                   .toString() +
               server(QStringLiteral("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes "
                                     "WHERE schemaname = 'public' AND tablename NOT LIKE 'rp\\_%'"))
                   .toString();
    };
    const QString before = backOffice();

    const Outcome refused = run(ini(), {QStringLiteral("atualizar"), QStringLiteral("123")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(
        ("execute \"receber-pedidos --config " + rp::invocation::shellWord(ini()) + " migrar\"").toUtf8()))
        << refused.err.constData();

    const Outcome first = run(ini(), {QStringLiteral("migrar")});
    ASSERT_EQ(first.code, 0) << first.err.constData();
    EXPECT_TRUE(first.out.contains("Tabela criada: PEDIDOS: RP_PEDIDOS_ATUALIZADOS"))
        << first.out.constData();
    EXPECT_TRUE(first.out.contains("Tabela criada: PEDIDOS: RP_HISTORICO")) << first.out.constData();
    EXPECT_FALSE(first.out.contains("RECEBER")) << first.out.constData();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pg_class WHERE relkind = 'r' AND relname IN "
                                   "('rp_historico', 'rp_pedidos_atualizados')")),
              2);
    EXPECT_EQ(backOffice(), before);

    const Outcome second = run(ini(), {QStringLiteral("migrar")});
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(second.out.contains("Nada a fazer")) << second.out.constData();
    EXPECT_TRUE(second.err.isEmpty()) << second.err.constData();
    EXPECT_EQ(run(ini(), {QStringLiteral("historico")}).code, 0);
}

}  // namespace
