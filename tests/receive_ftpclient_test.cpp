// The FTP client on its own, against tools/ftpserver.py on 127.0.0.1.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "data/base/errors.h"
#include "receive/ftpclient.h"
#include "support/files.h"
#include "support/ftpserver.h"

using rp::FtpClient;
using rp::FtpError;
using rp::test::FtpServer;

namespace {

const QString kNotConnected = QStringLiteral("Não conectado ao servidor FTP");

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QString errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const FtpError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(local_.isValid());
    }
    QString remote(const QString& relative) const { return home_.filePath(relative); }
    QString local(const QString& name) const { return local_.filePath(name); }

    QTemporaryDir home_;
    QTemporaryDir local_;
    FtpClient ftp_;
};

// Every operation but connect needs a connection, before the first one and
// after a disconnect.
TEST_F(FtpClientTest, OperationsWithoutAConnectionFail) {
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"changeDirectory", [&] { ftp_.changeDirectory("/"); }},
        {"listNames", [&] { ftp_.listNames(); }},
        {"get", [&] { ftp_.get("VENDAS000123.txt", local("x")); }},
        {"rename", [&] { ftp_.rename("a", "b"); }},
    };
    for (const auto& [what, step] : steps) EXPECT_EQ(errorOf(step), kNotConnected) << what;

    FtpServer server(home_.path());
    ftp_.connect(server.settings());
    ASSERT_TRUE(ftp_.isConnected());
    ftp_.disconnect();
    EXPECT_FALSE(ftp_.isConnected());
    for (const auto& [what, step] : steps)
        EXPECT_EQ(errorOf(step), kNotConnected) << what << " after disconnect";
    EXPECT_FALSE(QFile::exists(local("x")));
}

// Names travel escaped in URLs and whole in commands: spaces, "#", "%",
// "?" and accents reach the right file; relative directories are taken
// from the current one.
TEST_F(FtpClientTest, HandlesNamesThatNeedEscaping) {
    const QString dir = QStringLiteral("pasta com espaço #1");
    const QString name = QStringLiteral("VENDAS 000123 #%3F?ç;.txt");
    ASSERT_TRUE(QDir(home_.path()).mkdir(dir));
    write(remote(dir + u'/' + name), "conteúdo\r\n");
    FtpServer server(home_.path());

    ftp_.connect(server.settings());
    EXPECT_EQ(ftp_.currentDirectory(), "/");
    ftp_.changeDirectory(dir);
    EXPECT_EQ(ftp_.currentDirectory(), u'/' + dir);
    EXPECT_EQ(ftp_.listNames(), QStringList{name});

    ftp_.get(name, local("got"));
    EXPECT_EQ(rp::test::readFile(local("got")), "conteúdo\r\n");
    ftp_.rename(name, "BKP_" + name);
    EXPECT_TRUE(QFile::exists(remote(dir + "/BKP_" + name)));

    ftp_.changeDirectory("..");
    EXPECT_EQ(ftp_.currentDirectory(), "/");
    EXPECT_EQ(ftp_.listNames(), QStringList{dir});
}

// A name with a line break must never become a second command: it is
// refused before anything is sent, and the server's files stay.
TEST_F(FtpClientTest, RefusesNamesWithControlCharacters) {
    write(remote("keep.txt"), "k");
    write(remote("VENDAS000123.txt"), "v");
    FtpServer server(home_.path());
    ftp_.connect(server.settings());

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"rename from", [&] { ftp_.rename("VENDAS000123.txt\r\nDELE keep.txt", "x"); }},
        {"rename to", [&] { ftp_.rename("VENDAS000123.txt", "x\r\nDELE keep.txt"); }},
        {"get", [&] { ftp_.get("VENDAS000123.txt\nDELE keep.txt", local("got")); }},
        {"changeDirectory", [&] { ftp_.changeDirectory("/\r\nRMD x"); }},
        {"tab", [&] { ftp_.get(QStringLiteral("VENDAS\t.txt"), local("got")); }},
    };
    for (const auto& [what, step] : steps) {
        EXPECT_TRUE(errorOf(step).contains("caracteres de controle")) << what;
    }
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"VENDAS000123.txt", "keep.txt"}));
    EXPECT_FALSE(QFile::exists(local("got")));

    // The connection is still good for ordinary work.
    EXPECT_EQ(ftp_.listNames(), QStringList({"VENDAS000123.txt", "keep.txt"}));
}

// get never overwrites: an existing local file fails the step before any
// transfer and keeps its content; a refused transfer leaves no file.
TEST_F(FtpClientTest, GetNeitherOverwritesNorLeavesAFileBehind) {
    write(remote("VENDAS000123.txt"), "new");
    write(remote("VENDAS000124.txt"), "other");
    write(local("VENDAS000123.txt"), "old");
    FtpServer server(home_.path(), {"--refuse-retr", "VENDAS000124.txt"});
    ftp_.connect(server.settings());

    EXPECT_TRUE(
        errorOf([&] { ftp_.get("VENDAS000123.txt", local("VENDAS000123.txt")); }).contains("já existe"));
    EXPECT_EQ(rp::test::readFile(local("VENDAS000123.txt")), "old");

    EXPECT_EQ(errorOf([&] { ftp_.get("VENDAS000124.txt", local("VENDAS000124.txt")); }), "Transfer refused.");
    EXPECT_FALSE(QFile::exists(local("VENDAS000124.txt")));
}

// The progress handler is told the bytes received and the file's size while
// the transfer is under way. An exception it throws (the window closing, say)
// is not swallowed by libcurl: the transfer ends and the same exception comes out.
TEST_F(FtpClientTest, TheProgressHandlerIsToldTheBytesAndItsExceptionComesOutAsItWas) {
    const QByteArray file(512 * 1024, 'x');
    write(remote("VENDAS000123.txt"), file);
    FtpServer server(home_.path(), {"--stall-after", "1024"});
    ftp_.connect(server.settings());
    qint64 received = -1;
    qint64 total = -1;
    ftp_.setProgressHandler([&](qint64 r, qint64 t) {
        received = r;
        total = t;
        if (r > 0) throw rp::ConversionError(QStringLiteral("parado pelo teste"));
    });
    QString caught;
    try {
        ftp_.get("VENDAS000123.txt", local("VENDAS000123.txt"));
    } catch (const rp::ConversionError& e) {  // its own type, not an FTP failure
        caught = e.text();
    }
    EXPECT_EQ(caught, "parado pelo teste");
    // Part of the file, the server stalling after it, and the file's size.
    EXPECT_GT(received, 0);
    EXPECT_LT(received, file.size());
    EXPECT_EQ(total, file.size());
    EXPECT_FALSE(QFile::exists(local("VENDAS000123.txt")));
}

// One login for the whole session: the control connection carries over
// from one operation to the next.
TEST_F(FtpClientTest, KeepsOneControlConnectionAcrossOperations) {
    ASSERT_TRUE(QDir(home_.path()).mkdir("d"));
    write(remote("d/VENDAS000123.txt"), "v");
    FtpServer server(home_.path(), {"--verbose"});
    ftp_.connect(server.settings());
    ftp_.changeDirectory("d");
    ftp_.listNames();
    ftp_.get("VENDAS000123.txt", local("got"));
    ftp_.rename("VENDAS000123.txt", "BKP_VENDAS000123.txt");
    ftp_.listNames();
    ftp_.disconnect();
    server.stop();

    const QString log = server.log();
    EXPECT_EQ(log.count("<- USER"), 1) << log.toStdString();
    EXPECT_EQ(log.count("<- QUIT"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("<- TYPE I")) << log.toStdString();
    EXPECT_TRUE(QFile::exists(remote("d/BKP_VENDAS000123.txt")));
}

// A server that accepts the connection but never greets ends the connect
// step within its time-outs instead of leaving us waiting.
TEST_F(FtpClientTest, ServerThatNeverAnswersTimesOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);  // the kernel completes the handshake; nobody ever answers
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);

    rp::ConnectionSettings s;
    s.ftp = "127.0.0.1";
    s.porta = ntohs(addr.sin_port);
    s.usuario = "u";
    s.senha = "p";
    s.connectTimeoutSec = 1;
    s.idleTimeoutSec = 1;

    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(errorOf([&] { ftp_.connect(s); }), "<no error>");
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(ftp_.isConnected());
    ::close(listener);
}

}  // namespace

namespace {

// What the server says of its files: MLSD gives every plain file with its
// size and time in one listing (not folders); without MLSD, nothing, and a
// file's own SIZE and MDTM give the same facts.
TEST_F(FtpClientTest, TheServerTellsEachFilesSizeAndTime) {
    write(remote("VENDAS000123.txt"), "12345");
    write(remote("VENDAS000123 com espaço.txt"), "1234567");
    ASSERT_TRUE(QDir(home_.path()).mkdir("pasta"));
    // A time with seconds, so a time read to the minute only shows.
    const QDateTime when(QDate(2026, 12, 16), QTime(10, 20, 37), Qt::UTC);
    {
        QFile f(remote("VENDAS000123.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const qint64 modified = when.toSecsSinceEpoch();
    for (const bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "SIZE and MDTM");
        FtpServer server(home_.path(), mlsd ? QStringList() : QStringList{"--refuse-mlsd"});
        ftp_.connect(server.settings());
        ftp_.changeDirectory("/");
        const auto listed = ftp_.listDetails();
        ASSERT_EQ(listed.has_value(), mlsd);
        if (mlsd) {
            EXPECT_EQ(listed->keys(), QStringList({"VENDAS000123 com espaço.txt", "VENDAS000123.txt"}));
            EXPECT_EQ(listed->value("VENDAS000123.txt"), (FtpClient::RemoteFile{5, modified}));
            EXPECT_EQ(listed->value("VENDAS000123 com espaço.txt").size, 7);
        }
        EXPECT_EQ(ftp_.stat("VENDAS000123.txt"), (FtpClient::RemoteFile{5, modified}));
        EXPECT_EQ(ftp_.stat("VENDAS000123 com espaço.txt").size, 7);
        EXPECT_THROW(ftp_.stat("nao-existe.txt"), FtpError);
        ftp_.disconnect();
    }
}

}  // namespace
