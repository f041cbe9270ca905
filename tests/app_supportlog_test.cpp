// The support log: where it is, what a line holds, rotation by size, --verbose,
// and that it never holds the password, whatever the program went through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/installation/demodata.h"
#include "app/installation/settings.h"
#include "app/supportlog.h"
#include "support/ftpserver.h"
#include "support/program.h"
#include "support/sftpserver.h"

namespace {

using rp::test::Outcome;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList lines(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QRegularExpression kLine(QStringLiteral(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z) \[([0-9a-f]{8})\] (rp\.\w+|[\w.]+) (INFO|AVISO|ERRO|DEPURA|FATAL): )"));

TEST(SupportLog, EveryLineHasTheTimeTheRunAndTheCategory) {
    const QByteArray out = rp::SupportLog::format(
        QDateTime::currentDateTime(), QStringLiteral("0a1b2c3d"), "rp.import", QtWarningMsg,
        QStringLiteral("gerar: erro\nArquivo VENDAS000123.txt, linha 4"));
    const QStringList got = lines(out);
    ASSERT_EQ(got.size(), 2);
    for (const QString& line : got) {
        const QRegularExpressionMatch m = kLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(2), QStringLiteral("0a1b2c3d"));
        EXPECT_EQ(m.captured(3), QStringLiteral("rp.import"));
        EXPECT_EQ(m.captured(4), QStringLiteral("AVISO"));
    }
    EXPECT_TRUE(got[1].endsWith(QStringLiteral(": Arquivo VENDAS000123.txt, linha 4")));
}

// Past its size the log moves to .1, .1 to .2; the oldest beyond `keep` goes.
// Nothing is lost in between, and the files are the user's alone.
TEST(SupportLog, RotatesBySizeKeepingAFewFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("estado/receber-pedidos/receber-pedidos.log"));
    {
        rp::SupportLog log(path, 1000, 2);
        for (int i = 0; i < 100; ++i)
            log.append(
                QStringLiteral("linha %1 ....................\n").arg(i, 3, 10, QLatin1Char('0')).toUtf8());
    }
    const QStringList names{path + QStringLiteral(".2"), path + QStringLiteral(".1"), path};
    QStringList kept;
    for (const QString& name : names) {
        ASSERT_TRUE(QFile::exists(name)) << name.toStdString();
        EXPECT_LE(QFileInfo(name).size(), 1000) << name.toStdString();
        kept += lines(fileBytes(name));
    }
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".3")));
    // The newest lines, in order, up to the last one written.
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.last().startsWith(QStringLiteral("linha 099")));
    const int first = kept.first().mid(6, 3).toInt();
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(kept[i].startsWith(QStringLiteral("linha %1").arg(first + i, 3, 10, QLatin1Char('0'))))
            << kept[i].toStdString();

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

class ProgramLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.filePath(QStringLiteral("loja"));
        ini_ = QDir(folder_).filePath(QStringLiteral("receber-pedidos.ini"));
        ASSERT_EQ(run({QStringLiteral("iniciar"), folder_, QStringLiteral("--demo")}).code, 0);
    }
    QString logPath() const {
        return dir_.filePath(QStringLiteral("estado/receber-pedidos/receber-pedidos.log"));
    }
    // By default with the log in the test's own folder.
    Outcome run(const QStringList& args, const QByteArray& input = {}, QStringList env = {}) {
        if (env.isEmpty()) env << QStringLiteral("XDG_STATE_HOME=") + dir_.filePath(QStringLiteral("estado"));
        return rp::test::runProgram(QStringLiteral(RP_PROGRAM), args, input, 60000, false, env);
    }
    Outcome withConfig(const QStringList& args, const QByteArray& input = {}, const QStringList& env = {}) {
        return run(QStringList{QStringLiteral("--config"), ini_} + args, input, env);
    }
    void configurar(const QString& chave, const QString& valor) {
        const Outcome r = withConfig({QStringLiteral("configurar"), chave, valor});
        ASSERT_EQ(r.code, 0) << r.err.constData();
    }
    void setPassword(const QByteArray& password) {
        const Outcome r =
            withConfig({QStringLiteral("configurar"), QStringLiteral("SENHA")}, password + "\n");
        ASSERT_EQ(r.code, 0) << r.err.constData();
    }
    // The lines of one category and level, without their time and run.
    static QStringList texts(const QByteArray& bytes, const QString& categoryAndLevel) {
        QStringList found;
        for (const QString& line : lines(bytes)) {
            const qsizetype at = line.indexOf(QLatin1Char(' ') + categoryAndLevel + QStringLiteral(": "));
            if (at >= 0) found << line.mid(at + categoryAndLevel.size() + 3);
        }
        return found;
    }
    // Every log file there is, rotated ones included.
    QByteArray allLogs() const {
        QByteArray all;
        QDirIterator it(dir_.filePath(QStringLiteral("estado")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) all += fileBytes(it.next());
        return all;
    }

    QTemporaryDir dir_;
    QString folder_;
    QString ini_;
};

// The password set, refused on the command line, used for a receive that
// works and for one the server refuses: in no log line, nor in anything the
// program printed, --verbose included.
TEST_F(ProgramLogTest, NeverHoldsThePassword) {
    rp::test::FtpServer server(rp::DemoData::ftpRoot(folder_));
    const QByteArray right = rp::test::FtpServer::kPassword;
    const QByteArray typed = "senha-digitada-9";
    const QByteArray wrong = "senha-errada-7";
    ASSERT_EQ(
        withConfig({QStringLiteral("configurar"), QStringLiteral("PORTA"), QString::number(server.port())})
            .code,
        0);
    ASSERT_EQ(withConfig({QStringLiteral("configurar"), QStringLiteral("USUARIO"),
                          QString::fromLatin1(rp::test::FtpServer::kUser)})
                  .code,
              0);

    QList<Outcome> runs;
    runs << withConfig({QStringLiteral("configurar"), QStringLiteral("SENHA")}, right + "\n");
    runs << withConfig({QStringLiteral("configurar"), QStringLiteral("senha"), QString::fromLatin1(typed)});
    runs << withConfig({QStringLiteral("--verbose"), QStringLiteral("receber"), QStringLiteral("123")});
    runs << withConfig({QStringLiteral("configurar"), QStringLiteral("SENHA")}, wrong + "\n");
    runs << withConfig({QStringLiteral("--verbose"), QStringLiteral("receber"), QStringLiteral("7")});
    ASSERT_EQ(runs.size(), 5);
    EXPECT_EQ(runs[1].code, 2);
    EXPECT_EQ(runs[2].code, 0) << runs[2].err.constData();
    EXPECT_EQ(runs[4].code, 1) << runs[4].out.constData();

    const QByteArray logs = allLogs();
    // It did log those runs: the receive, where to and as whom, and the refused login.
    EXPECT_TRUE(logs.contains("rp.receive INFO: Vendedor 000123: servidor 127.0.0.1")) << logs.constData();
    EXPECT_TRUE(logs.contains("rp.receive INFO: receber do vendedor 000123: concluído")) << logs.constData();
    EXPECT_TRUE(logs.contains("rp.receive AVISO: receber do vendedor 000007: erro")) << logs.constData();
    EXPECT_TRUE(logs.contains("configurar senha (omitido)")) << logs.constData();
    for (const QByteArray& secret : {right, typed, wrong}) {
        EXPECT_FALSE(logs.contains(secret)) << secret.constData();
        for (const Outcome& r : runs) {
            EXPECT_FALSE(r.out.contains(secret)) << secret.constData();
            EXPECT_FALSE(r.err.contains(secret)) << secret.constData();
        }
    }
}

// For support, the receive's conversation with the server: with --verbose
// on standard error and in the log, with QT_LOGGING_RULES in the log only,
// and nowhere without either. Over FTP the commands and the replies, the
// password masked; over SFTP the protocol steps libcurl reports.
TEST_F(ProgramLogTest, TheReceiveConversationForSupportWithThePasswordMasked) {
    const QByteArray password = rp::test::FtpServer::kPassword;
    const QString debug = QStringLiteral("rp.receive DEPURA");
    {
        rp::test::FtpServer server(rp::DemoData::ftpRoot(folder_));
        configurar(QStringLiteral("PORTA"), QString::number(server.port()));
        configurar(QStringLiteral("USUARIO"), QString::fromLatin1(rp::test::FtpServer::kUser));
        setPassword(password);

        const Outcome verbose =
            withConfig({QStringLiteral("receber"), QStringLiteral("123"), QStringLiteral("--verbose")});
        ASSERT_EQ(verbose.code, 0) << verbose.err.constData();
        const QStringList shown = texts(verbose.err, debug);
        for (const QString& said :
             {QStringLiteral("> USER ") + QString::fromLatin1(rp::test::FtpServer::kUser),
              QStringLiteral("> PASS ****"), QStringLiteral("> NLST"),
              QStringLiteral("> RETR VENDAS000123_0001.txt"),
              QStringLiteral("> RNFR /httpdocs/MobileQuorlen/VENDAS000123_0001.txt"),
              QStringLiteral("> RNTO /httpdocs/MobileQuorlen/BKP_VENDAS000123_0001.txt")})
            EXPECT_TRUE(shown.contains(said)) << said.toStdString() << "\n" << shown.join('\n').toStdString();
        EXPECT_FALSE(shown.filter(QStringLiteral("< 230 ")).isEmpty()) << shown.join('\n').toStdString();
        EXPECT_FALSE(verbose.err.contains(password));
        // What it printed went to the log as well.
        EXPECT_EQ(texts(allLogs(), debug), shown);

        const QStringList rules{QStringLiteral("XDG_STATE_HOME=") + dir_.filePath(QStringLiteral("estado")),
                                QStringLiteral("QT_LOGGING_RULES=rp.receive.debug=true")};
        const qsizetype before = texts(allLogs(), debug).size();
        const Outcome ruled = withConfig({QStringLiteral("receber"), QStringLiteral("123")}, {}, rules);
        ASSERT_EQ(ruled.code, 0) << ruled.err.constData();
        EXPECT_TRUE(ruled.err.isEmpty()) << ruled.err.constData();
        const QStringList logged = texts(allLogs(), debug).mid(before);
        EXPECT_TRUE(logged.contains(QStringLiteral("> PASS ****"))) << logged.join('\n').toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("> NLST"))) << logged.join('\n').toStdString();

        const qsizetype traced = texts(allLogs(), debug).size();
        ASSERT_EQ(withConfig({QStringLiteral("receber"), QStringLiteral("123")}).code, 0);
        EXPECT_EQ(texts(allLogs(), debug).size(), traced);  // not asked for, not written
    }
    {
        QTemporaryDir keys;
        ASSERT_TRUE(keys.isValid());
        rp::test::SftpServer server(rp::DemoData::ftpRoot(folder_), keys.path());
        configurar(QStringLiteral("PROTOCOLO"), QStringLiteral("sftp"));
        configurar(QStringLiteral("PORTA"), QString::number(server.port()));
        configurar(QStringLiteral("KNOWN_HOSTS"), server.knownHostsFile());
        const Outcome verbose =
            withConfig({QStringLiteral("--verbose"), QStringLiteral("receber"), QStringLiteral("7")});
        ASSERT_EQ(verbose.code, 0) << verbose.err.constData();
        const QStringList shown = texts(verbose.err, debug);
        EXPECT_FALSE(shown.filter(QRegularExpression(QStringLiteral("^\\* .*SSH"))).isEmpty())
            << shown.join('\n').toStdString();
        EXPECT_FALSE(shown.filter(QRegularExpression(QStringLiteral("^\\* .*[Aa]uthentication"))).isEmpty())
            << shown.join('\n').toStdString();
        // And what was asked of the server.
        for (const QString& said :
             {QStringLiteral("> leitura de /httpdocs/MobileQuorlen/VENDAS000007_0001.txt"),
              QStringLiteral("> rename \"/httpdocs/MobileQuorlen/VENDAS000007_0001.txt\" "
                             "\"/httpdocs/MobileQuorlen/BKP_VENDAS000007_0001.txt\"")})
            EXPECT_TRUE(shown.contains(said)) << said.toStdString() << "\n" << shown.join('\n').toStdString();
        EXPECT_FALSE(verbose.err.contains(password));
        EXPECT_FALSE(allLogs().contains(password));
    }
}

// Qt's own warnings ("QStandardPaths: XDG_RUNTIME_DIR not set", which
// relatorio's painter brings when nothing set that folder, as under cron)
// are for support: in the log, on standard error only with --verbose.
TEST_F(ProgramLogTest, QtsOwnWarningsGoToTheLogNotToStandardError) {
    const QStringList env{QStringLiteral("XDG_STATE_HOME=") + dir_.filePath(QStringLiteral("estado")),
                          QStringLiteral("-XDG_RUNTIME_DIR")};
    const QStringList args{QStringLiteral("relatorio"), QStringLiteral("sintetico"), QStringLiteral("123"),
                           QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("r.pdf"))};
    const Outcome plain = withConfig(args, {}, env);
    EXPECT_EQ(plain.code, 0) << plain.err.constData();
    EXPECT_TRUE(plain.err.isEmpty()) << plain.err.constData();
    EXPECT_TRUE(allLogs().contains("QStandardPaths: XDG_RUNTIME_DIR not set")) << allLogs().constData();

    const Outcome verbose = withConfig(QStringList{QStringLiteral("--verbose")} + args, {}, env);
    EXPECT_EQ(verbose.code, 0) << verbose.err.constData();
    EXPECT_TRUE(verbose.err.contains("QStandardPaths: XDG_RUNTIME_DIR not set")) << verbose.err.constData();
}

// The log is in XDG_STATE_HOME, else in ~/.local/state; --verbose shows its
// lines on standard error as well, and without it they stay in the file.
TEST_F(ProgramLogTest, WhereItIsAndWhatVerboseShows) {
    const QString home = dir_.filePath(QStringLiteral("casa"));
    const QStringList noXdg{QStringLiteral("-XDG_STATE_HOME"), QStringLiteral("HOME=") + home};
    const Outcome quiet = run({QStringLiteral("--config"), ini_, QStringLiteral("historico")}, {}, noXdg);
    ASSERT_EQ(quiet.code, 0) << quiet.err.constData();
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.constData();
    const QByteArray kept =
        fileBytes(QDir(home).filePath(QStringLiteral(".local/state/receber-pedidos/receber-pedidos.log")));
    EXPECT_TRUE(kept.contains("rp.app INFO: receber-pedidos " RP_VERSION)) << kept.constData();
    EXPECT_TRUE(kept.contains("rp.app INFO: Fim, código de saída 0")) << kept.constData();

    const Outcome verbose = withConfig({QStringLiteral("--verbose"), QStringLiteral("historico")});
    ASSERT_EQ(verbose.code, 0) << verbose.err.constData();
    const QStringList shown = lines(verbose.err);
    ASSERT_FALSE(shown.isEmpty());
    QString run;
    for (const QString& line : shown) {
        const QRegularExpressionMatch m = kLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        if (run.isEmpty()) run = m.captured(2);
        EXPECT_EQ(m.captured(2), run);  // one run, one id
    }
    // Exactly what went to the file, and the configuration it used.
    const QByteArray file = fileBytes(logPath());
    for (const QString& line : shown) EXPECT_TRUE(file.contains(line.toUtf8())) << line.toStdString();
    EXPECT_TRUE(verbose.err.contains(("rp.app INFO: Configuração " + ini_).toUtf8()))
        << verbose.err.constData();
}

}  // namespace
