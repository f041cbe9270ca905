// The support log: where it is, what a line holds, rotation by size, --verbose,
// and that it never holds the password, whatever the program went through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/demodata.h"
#include "app/settings.h"
#include "app/supportlog.h"
#include "support/ftpserver.h"
#include "support/program.h"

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
    Outcome withConfig(const QStringList& args, const QByteArray& input = {}) {
        return run(QStringList{QStringLiteral("--config"), ini_} + args, input);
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
