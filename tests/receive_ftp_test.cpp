// "Receber" against a real FTP server on 127.0.0.1 (tools/ftpserver.py).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "data/base/errors.h"
#include "receive/receivelock.h"
#include "receive/receiverun.h"
#include "support/files.h"
#include "support/ftpserver.h"

using rp::ConnectionSettings;
using rp::ReceiveRun;
using rp::test::FtpServer;

namespace {

const QString kDir = ConnectionSettings::kDiretorioPadrao;
const QString kNotConnected = QStringLiteral("Não conectado ao servidor FTP");

// Sales files are Windows-1252 with CR LF: a text-mode transfer would show.
QByteArray salesBytes(const QString& name) {
    return "PED000001 " + name.toUtf8() + " a\xe7\xfa\x80\r\nITE 0001\r\n";
}

// The run's last line: the count, then the files that failed.
QStringList finished(int count, const QStringList& failed = {}) {
    QString text = QString::number(count) + QStringLiteral(" Arquivo(s) Recebido(s) com Sucesso!");
    if (!failed.isEmpty())
        text += QStringLiteral(" %1 com erro: %2").arg(failed.size()).arg(failed.join(QStringLiteral(", ")));
    return {text};
}

class ReceiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(serverHome_.isValid());
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(QDir(serverHome_.path()).mkpath(kDir.mid(1)));
    }

    QString remoteDir() const { return serverHome_.path() + kDir; }
    QString workFolder() const { return work_.path(); }

    void putRemote(const QString& name, const QByteArray& bytes) {
        rp::test::writeFile(remoteDir() + u'/' + name, bytes);
    }
    void putRemote(const QStringList& names) {
        for (const QString& name : names) putRemote(name, salesBytes(name));
    }
    void putLocal(const QString& name, const QByteArray& bytes) {
        rp::test::writeFile(workFolder() + u'/' + name, bytes);
    }

    QByteArray local(const QString& name) const { return rp::test::readFile(workFolder() + u'/' + name); }

    QStringList remoteNames() const { return rp::test::fileNames(remoteDir()); }
    QStringList localNames() const { return rp::test::fileNames(workFolder()); }

    FtpServer& startServer(const QStringList& extra = {}) {
        server_ = std::make_unique<FtpServer>(serverHome_.path(), extra);
        settings_ = server_->settings(kDir);
        return *server_;
    }

    ReceiveRun& command() {
        if (!command_) {
            command_ = std::make_unique<ReceiveRun>([this] { return settings_; }, workFolder(),
                                                    [this](const QString& s) { status_ << s; },
                                                    [this] { ++processEventsCalls_; });
        }
        return *command_;
    }

    // Runs and returns the thrown error's text, or "" when the run ended normally.
    QString runExpectingError(const QString& code) {
        try {
            command().run(code);
        } catch (const rp::Error& e) {
            return e.text();
        }
        return {};
    }

    QTemporaryDir serverHome_;
    QTemporaryDir work_;
    std::unique_ptr<FtpServer> server_;
    ConnectionSettings settings_;
    std::unique_ptr<ReceiveRun> command_;
    QStringList status_;
    int processEventsCalls_ = 0;
};

// The rep's two files arrive byte for byte and are archived under BKP_
// names; the other rep's file and the old archive stay. The status line
// shows each step in order.
TEST_F(ReceiveTest, FetchesAndArchivesTheRepsFiles) {
    putRemote({"VENDAS000123.txt", "VENDAS000123_2.txt", "VENDAS000124.txt", "BKP_VENDAS000123_0.txt"});
    startServer();

    EXPECT_EQ(command().run(QStringLiteral("000123")), 2);

    EXPECT_EQ(status_, QStringList({"Vendedor: 000123", "Conectando ao Servidor", "Baixando VENDAS000123.txt",
                                    "Baixando VENDAS000123.txt", "Baixando VENDAS000123_2.txt",
                                    "Baixando VENDAS000123_2.txt"}) +
                           finished(2));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt", "BKP_VENDAS000123_0.txt",
                                          "BKP_VENDAS000123_2.txt", "VENDAS000124.txt"}));
    EXPECT_EQ(localNames(), QStringList({"VENDAS000123.txt", "VENDAS000123_2.txt"}));
    EXPECT_EQ(local("VENDAS000123.txt"), salesBytes("VENDAS000123.txt"));
    EXPECT_EQ(local("VENDAS000123_2.txt"), salesBytes("VENDAS000123_2.txt"));
    EXPECT_GT(processEventsCalls_, 0);

    // Archived files are not fetched again.
    status_.clear();
    EXPECT_EQ(command().run(QStringLiteral("000123")), 0);
    EXPECT_EQ(status_.last(), finished(0).first());
}

struct MatchCase {
    const char* what;
    QString code;
    QStringList onServer;
    QStringList received;
};

class ReceiveMatchTest : public ReceiveTest, public ::testing::WithParamInterface<MatchCase> {};

// The first twelve characters of a name, with ".txt", must be "VENDAS" +
// code + ".txt", letter case included; what follows plays no part.
TEST_P(ReceiveMatchTest, ReceivesExactlyTheMatchingNames) {
    const MatchCase& c = GetParam();
    putRemote(c.onServer);
    startServer();

    EXPECT_EQ(command().run(c.code), c.received.size());

    EXPECT_EQ(localNames(), c.received);
    for (const QString& name : c.onServer) {
        const bool archived = c.received.contains(name);
        EXPECT_EQ(QFile::exists(remoteDir() + "/BKP_" + name), archived) << name.toStdString();
        EXPECT_EQ(QFile::exists(remoteDir() + u'/' + name), !archived) << name.toStdString();
    }
    EXPECT_EQ(status_.last(), finished(c.received.size()).first());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReceiveMatchTest,
    ::testing::Values(MatchCase{"case_sensitive",
                                "000123",
                                {"vendas000123.txt", "Vendas000123.txt", "VENDAS000123.TXT"},
                                {"VENDAS000123.TXT"}},
                      MatchCase{"twelve_characters_and_zip",
                                "000123",
                                {"VENDAS000123", "VENDAS000123.zip", "VENDAS00012", "VENDAS000123.txt"},
                                {"VENDAS000123", "VENDAS000123.txt", "VENDAS000123.zip"}},
                      MatchCase{"whatever_follows_the_twelfth",
                                "000012",
                                {"VENDAS000012.txt", "VENDAS0000123.txt", "VENDAS000013.txt"},
                                {"VENDAS000012.txt", "VENDAS0000123.txt"}},
                      MatchCase{"seven_character_code",
                                "0001234",
                                {"VENDAS0001234.txt", "VENDAS000123.txt", "VENDAS0001234"},
                                {}},
                      MatchCase{"nothing_for_the_rep", "000777", {"VENDAS000123.txt"}, {}}),
    [](const auto& info) { return std::string(info.param.what); });

// An older local copy (fetched before and not yet imported) keeps its name
// and its orders; the new file takes the next free name beside it, the
// status line says so, and no temporary file is left.
TEST_F(ReceiveTest, KeepsAnOlderLocalCopyBesideTheNewFile) {
    putRemote({"VENDAS000123.txt"});
    putLocal("VENDAS000123.txt", "old copy\r\n");
    startServer();

    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);

    EXPECT_EQ(localNames(), QStringList({"VENDAS000123.txt", "VENDAS000123_2.txt"}));
    EXPECT_EQ(local("VENDAS000123.txt"), "old copy\r\n");
    EXPECT_EQ(local("VENDAS000123_2.txt"), salesBytes("VENDAS000123.txt"));
    EXPECT_TRUE(status_.contains("VENDAS000123.txt gravado como VENDAS000123_2.txt"));
}

// Each file fetched is told in bytes under its own "Baixando" step, the
// amount never going back nor past the size, and ends with the whole size;
// the status messages stay as they are. A file refused by the server never
// gets to its end.
TEST_F(ReceiveTest, ReportsTheBytesOfEachFileFetched) {
    const QByteArray big(3 * 1024 * 1024 + 17, 'x');
    putRemote("VENDAS000123.txt", big);
    putRemote({"VENDAS000123_2.txt", "VENDAS000123_3.txt", "VENDAS000124.txt"});
    startServer({"--refuse-retr", "VENDAS000123_3.txt"});
    QVector<rp::Progress> reports;
    command().setProgress([&](const rp::Progress& p) { reports << p; });

    EXPECT_EQ(command().run(QStringLiteral("000123")), 2);

    EXPECT_EQ(status_, QStringList({"Vendedor: 000123", "Conectando ao Servidor", "Baixando VENDAS000123.txt",
                                    "Baixando VENDAS000123.txt", "Baixando VENDAS000123_2.txt",
                                    "Baixando VENDAS000123_2.txt", "Baixando VENDAS000123_3.txt",
                                    "Erro em VENDAS000123_3.txt"}) +
                           finished(2, {"VENDAS000123_3.txt"}));
    QMap<QString, rp::Progress> last;
    for (const rp::Progress& p : reports) {
        EXPECT_TRUE(p.total == 0 || p.done <= p.total) << p.step.toStdString() << " " << p.done;
        EXPECT_GE(p.done, last.value(p.step).done) << p.step.toStdString();
        last[p.step] = p;
    }
    ASSERT_TRUE(last.contains("Baixando VENDAS000123.txt"));
    ASSERT_TRUE(last.contains("Baixando VENDAS000123_2.txt"));
    EXPECT_FALSE(last.contains("Baixando VENDAS000124.txt"));
    EXPECT_EQ(last["Baixando VENDAS000123.txt"].done, big.size());
    EXPECT_EQ(last["Baixando VENDAS000123.txt"].total, big.size());
    const qint64 small = salesBytes("VENDAS000123_2.txt").size();
    EXPECT_EQ(last["Baixando VENDAS000123_2.txt"].done, small);
    EXPECT_EQ(last["Baixando VENDAS000123_2.txt"].total, small);
    EXPECT_EQ(last.value("Baixando VENDAS000123_3.txt").done, 0);
}

struct FileFaultCase {
    const char* what;
    QStringList serverArgs;
    QStringList statusOfFile;
};

class ReceiveFileFaultTest : public ReceiveTest, public ::testing::WithParamInterface<FileFaultCase> {};

// A file the server will not send is reported and left on the server under
// its name; the local folder keeps what it had (no new file, no temporary,
// an older copy untouched), and the next file goes on. (A refused archive
// keeps the new local copy: KeepingTest, on both servers.)
TEST_P(ReceiveFileFaultTest, ReportsTheFileAndKeepsEverythingAsItWas) {
    const FileFaultCase& c = GetParam();
    putRemote({"VENDAS000123.txt", "VENDAS000123_2.txt"});
    putLocal("VENDAS000123.txt", "older copy\r\n");
    startServer(c.serverArgs);

    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);

    EXPECT_EQ(status_, QStringList({"Vendedor: 000123", "Conectando ao Servidor"}) + c.statusOfFile +
                           QStringList({"Baixando VENDAS000123_2.txt", "Baixando VENDAS000123_2.txt"}) +
                           finished(1, {"VENDAS000123.txt"}));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123_2.txt", "VENDAS000123.txt"}));
    EXPECT_EQ(localNames(), QStringList({"VENDAS000123.txt", "VENDAS000123_2.txt"}));
    EXPECT_EQ(local("VENDAS000123.txt"), "older copy\r\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, ReceiveFileFaultTest,
                         ::testing::Values(FileFaultCase{
                             "transfer_refused",
                             {"--refuse-retr", "VENDAS000123.txt"},
                             {"Baixando VENDAS000123.txt", "Erro em VENDAS000123.txt"}}),
                         [](const auto& info) { return std::string(info.param.what); });

// A server that goes away or stops sending in the middle of a transfer ends
// that file within the idle time-out, leaves no partial file, and the next
// run fetches the file whole.
struct BrokenTransferCase {
    const char* what;
    const char* fault;
    const char* sentence;  // why the file failed, in the journal
};

class ReceiveBrokenTransferTest : public ReceiveTest,
                                  public ::testing::WithParamInterface<BrokenTransferCase> {};

TEST_P(ReceiveBrokenTransferTest, LeavesNoPartialFileAndTheNextRunFetchesIt) {
    QByteArray big;
    for (int i = 0; big.size() < 512 * 1024; ++i)
        big += "ITE " + QByteArray::number(i).rightJustified(8, '0') + "\r\n";
    putRemote("VENDAS000123.txt", big);
    startServer({GetParam().fault, "16384"});
    settings_.idleTimeoutSec = 1;

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(command().run(QStringLiteral("000123")), 0);
    EXPECT_LT(clock.elapsed(), 8000);

    EXPECT_EQ(status_, QStringList({"Vendedor: 000123", "Conectando ao Servidor", "Baixando VENDAS000123.txt",
                                    "Erro em VENDAS000123.txt"}) +
                           finished(0, {"VENDAS000123.txt"}));
    EXPECT_EQ(localNames(), QStringList());
    EXPECT_EQ(remoteNames(), QStringList({"VENDAS000123.txt"}));
    ASSERT_EQ(command().results().size(), 1);
    EXPECT_EQ(command().results().first().error, QString::fromUtf8(GetParam().sentence));

    startServer();  // a fresh server on the same folder
    status_.clear();
    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);
    EXPECT_EQ(local("VENDAS000123.txt"), big);
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveBrokenTransferTest,
    ::testing::Values(BrokenTransferCase{"server_killed", "--die-after", "Transferência interrompida"},
                      BrokenTransferCase{"server_stalled", "--stall-after",
                                         "Transferência interrompida: o servidor FTP parou "
                                         "de responder"}),
    [](const auto& info) { return std::string(info.param.what); });

struct ConnectFaultCase {
    const char* what;
    std::function<void(ConnectionSettings&)> spoil;
    const char* status;          // the whole sentence on the status line
    const char* detailContains;  // the server's or libcurl's words kept for the journal
};

// A port that takes connections and never says a word: the kernel completes
// the handshake, nobody reads or greets.
int silentPort() {
    static int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return 0;
        return int(ntohs(addr.sin_port));
    }();
    return port;
}

class ReceiveConnectFaultTest : public ReceiveTest, public ::testing::WithParamInterface<ConnectFaultCase> {};

// A failed connection shows the client's error text, then the directory
// change fails for want of a connection and its error ends the run:
// nothing is listed, fetched or archived.
TEST_P(ReceiveConnectFaultTest, ShowsTheErrorThenFailsOnTheDirectory) {
    const ConnectFaultCase& c = GetParam();
    putRemote({"VENDAS000123.txt"});
    startServer();
    c.spoil(settings_);

    EXPECT_EQ(runExpectingError(QStringLiteral("000123")), kNotConnected);

    ASSERT_EQ(status_.size(), 3) << status_.join(" | ").toStdString();
    EXPECT_EQ(status_.mid(0, 2), QStringList({"Vendedor: 000123", "Conectando ao Servidor"}));
    EXPECT_EQ(status_[2], QString::fromUtf8(c.status));
    const QString details = command().errorDetails().join(QLatin1Char('\n'));
    EXPECT_TRUE(details.contains(QString::fromUtf8(c.detailContains))) << details.toStdString();
    EXPECT_TRUE(
        command().journalLines().join(QLatin1Char('\n')).contains(QString::fromUtf8(c.detailContains)));
    EXPECT_EQ(remoteNames(), QStringList({"VENDAS000123.txt"}));
    EXPECT_EQ(localNames(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveConnectFaultTest,
    ::testing::Values(
        ConnectFaultCase{"wrong_password", [](ConnectionSettings& s) { s.senha = "errada"; },
                         "Usuário ou senha recusados pelo servidor FTP", "Authentication failed"},
        ConnectFaultCase{"unknown_user", [](ConnectionSettings& s) { s.usuario = "outro"; },
                         "Usuário ou senha recusados pelo servidor FTP", "Authentication failed"},
        ConnectFaultCase{"nothing_listening", [](ConnectionSettings& s) { s.porta = 1; },
                         "O servidor FTP recusou a conexão", "127.0.0.1"},
        ConnectFaultCase{"host_not_found",
                         [](ConnectionSettings& s) { s.ftp = "servidor-que-nao-existe.invalid"; },
                         "Servidor FTP não encontrado", "servidor-que-nao-existe.invalid"},
        ConnectFaultCase{"never_greets",
                         [](ConnectionSettings& s) {
                             s.porta = silentPort();
                             s.idleTimeoutSec = 1;
                         },
                         "O servidor FTP não respondeu a tempo", "parou de responder"},
        ConnectFaultCase{"no_server_set", [](ConnectionSettings& s) { s.ftp.clear(); },
                         "Servidor FTP não informado", "Servidor FTP não informado"}),
    [](const auto& info) { return std::string(info.param.what); });

// A refused directory ends the run with the server's reply; the next run
// with the same command starts clean and receives.
TEST_F(ReceiveTest, RefusedDirectoryEndsTheRunAndTheNextStartsClean) {
    putRemote({"VENDAS000123.txt"});
    startServer();
    settings_.diretorio = QStringLiteral("/nao/existe");

    const QString error = runExpectingError(QStringLiteral("000123"));
    EXPECT_EQ(error, "Diretório não encontrado no servidor FTP");
    // The server's own reply stays for the journal and standard error.
    EXPECT_TRUE(command().errorDetails().join(' ').contains("No such file or directory"))
        << command().errorDetails().join(' ').toStdString();
    EXPECT_EQ(status_, QStringList({"Vendedor: 000123", "Conectando ao Servidor"}));
    EXPECT_EQ(remoteNames(), QStringList({"VENDAS000123.txt"}));

    settings_.diretorio = kDir;
    status_.clear();
    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);
    EXPECT_EQ(status_.mid(0, 3),
              QStringList({"Vendedor: 000123", "Conectando ao Servidor", "Baixando VENDAS000123.txt"}));
    EXPECT_EQ(localNames(), QStringList({"VENDAS000123.txt"}));
}

// While another receive (the window's, or a command line's in another
// process) holds the work folder, a run stops before it connects; once the
// other has ended, the next run works as usual.
TEST_F(ReceiveTest, AReceiveWhileAnotherWorksStopsAtOnce) {
    putRemote({"VENDAS000123.txt"});
    startServer();
    {
        const rp::ReceiveLock other(workFolder());
        const QString error = runExpectingError(QStringLiteral("000123"));
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("Outro recebimento já está em andamento nesta pasta de trabalho (%1)")
                .arg(workFolder())))
            << error.toStdString();
        EXPECT_TRUE(status_.isEmpty()) << status_.join(u'|').toStdString();
        EXPECT_EQ(remoteNames(), QStringList({"VENDAS000123.txt"}));
    }
    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);
    EXPECT_EQ(localNames(), QStringList({"VENDAS000123.txt"}));
}

// The settings are read at the start of every run: a directory given
// relative to the login directory works too.
TEST_F(ReceiveTest, RelativeDirectoryIsTakenFromTheLoginDirectory) {
    putRemote({"VENDAS000123.txt"});
    startServer();
    settings_.diretorio = kDir.mid(1);

    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt"}));
}

// A refused listing is not reported and nothing is done on the names of an
// earlier run, though the same file is back on the server.
TEST_F(ReceiveTest, RefusedListingActsOnNoEarlierName) {
    putRemote({"VENDAS000123.txt"});
    startServer();
    ASSERT_EQ(command().run(QStringLiteral("000123")), 1);

    putRemote("VENDAS000123.txt", "second upload\r\n");
    putLocal("VENDAS000123.txt", "first, not imported yet\r\n");
    startServer({"--refuse-nlst"});
    status_.clear();

    EXPECT_EQ(command().run(QStringLiteral("000123")), 0);

    EXPECT_EQ(status_, QStringList({"Vendedor: 000123", "Conectando ao Servidor"}) + finished(0));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt", "VENDAS000123.txt"}));
    EXPECT_EQ(local("VENDAS000123.txt"), "first, not imported yet\r\n");
}

// A local name held by a folder is a taken name like any other: the file
// arrives under the next free one, and the folder is left alone.
TEST_F(ReceiveTest, LocalNameTakenByAFolderTakesAFreeName) {
    putRemote({"VENDAS000123.txt"});
    ASSERT_TRUE(QDir(workFolder()).mkdir("VENDAS000123.txt"));
    startServer();

    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt"}));
    EXPECT_EQ(localNames(), QStringList({"VENDAS000123_2.txt"}));
    EXPECT_TRUE(QFileInfo(workFolder() + "/VENDAS000123.txt").isDir());
}

// Names that are not plain file names are not fetched even when they match
// (each is said on its own line: KeepingTest).
TEST_F(ReceiveTest, NamesThatAreNotPlainFileNamesAreNotFetched) {
    putRemote({"VENDAS000123:x.txt", "VENDAS000123\\x.txt", "VENDAS000123.txt"});
    startServer();

    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);
    EXPECT_EQ(command().failedCount(), 0);
    EXPECT_EQ(localNames(), QStringList({"VENDAS000123.txt"}));
    EXPECT_TRUE(QFile::exists(remoteDir() + "/VENDAS000123:x.txt"));
    EXPECT_TRUE(QFile::exists(remoteDir() + "/VENDAS000123\\x.txt"));
}

// ---- FTPS ----

class ReceiveTlsTest : public ReceiveTest {
protected:
    static void SetUpTestSuite() {
        certDir_ = new QTemporaryDir;
        const QString key = certDir_->filePath("server.key");
        const QString cert = certDir_->filePath("server.crt");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                                  "-out", cert});
        ASSERT_TRUE(openssl.waitForFinished(30000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        QFile pem(certDir_->filePath("server.pem"));
        ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
        pem.write(rp::test::readFile(cert) + rp::test::readFile(key));
    }
    static void TearDownTestSuite() {
        delete certDir_;
        certDir_ = nullptr;
    }

    void startTlsServer() { startServer({"--cert", certDir_->filePath("server.pem"), "--tls-required"}); }
    static QString caFile() { return certDir_->filePath("server.crt"); }

    static QTemporaryDir* certDir_;
};

QTemporaryDir* ReceiveTlsTest::certDir_ = nullptr;

TEST_F(ReceiveTlsTest, ReceivesOverTlsWithTheServersCertificate) {
    putRemote({"VENDAS000123.txt"});
    startTlsServer();
    settings_.protocolo = ConnectionSettings::Protocolo::Ftps;
    settings_.caFile = caFile();

    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);
    EXPECT_EQ(local("VENDAS000123.txt"), salesBytes("VENDAS000123.txt"));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt"}));
}

// Over FTPS too, a taken local name and a taken archive name each get the
// next free one: the earlier copies stay as they were.
TEST_F(ReceiveTlsTest, NamesTakenTwiceGetFreeOnesOverTls) {
    putRemote("VENDAS000123.txt", "second\r\n");
    putRemote("BKP_VENDAS000123.txt", "first\r\n");
    putLocal("VENDAS000123.txt", "first\r\n");
    startTlsServer();
    settings_.protocolo = ConnectionSettings::Protocolo::Ftps;
    settings_.caFile = caFile();

    EXPECT_EQ(command().run(QStringLiteral("000123")), 1);
    EXPECT_EQ(local("VENDAS000123.txt"), "first\r\n");
    EXPECT_EQ(local("VENDAS000123_2.txt"), "second\r\n");
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt", "BKP_VENDAS000123_2.txt"}));
    EXPECT_EQ(rp::test::readFile(remoteDir() + "/BKP_VENDAS000123.txt"), "first\r\n");
}

struct TlsRefusedCase {
    const char* what;
    bool tls;
    bool withCa;
    const char* statusContains;
};

class ReceiveTlsRefusedTest : public ReceiveTlsTest, public ::testing::WithParamInterface<TlsRefusedCase> {};

// A certificate we cannot verify ends the connection before the login; a
// plain-text login is refused by a server that requires TLS (so the run
// above really went over TLS).
TEST_P(ReceiveTlsRefusedTest, ConnectsNotAndReceivesNothing) {
    const TlsRefusedCase& c = GetParam();
    putRemote({"VENDAS000123.txt"});
    startTlsServer();
    settings_.protocolo = c.tls ? ConnectionSettings::Protocolo::Ftps : ConnectionSettings::Protocolo::Ftp;
    if (c.withCa) settings_.caFile = caFile();

    EXPECT_EQ(runExpectingError(QStringLiteral("000123")), kNotConnected);
    ASSERT_EQ(status_.size(), 3);
    EXPECT_TRUE(status_[2].contains(QString::fromUtf8(c.statusContains), Qt::CaseInsensitive))
        << status_[2].toStdString();
    EXPECT_EQ(localNames(), QStringList());
    EXPECT_EQ(remoteNames(), QStringList({"VENDAS000123.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Refused, ReceiveTlsRefusedTest,
                         ::testing::Values(TlsRefusedCase{"unknown_certificate", true, false,
                                                          "Certificado TLS do servidor FTP recusado"},
                                           TlsRefusedCase{"plain_text_login", false, true, "TLS"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
