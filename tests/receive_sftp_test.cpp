// "Receber" over SFTP against a real SFTP server on 127.0.0.1 (tools/sftpserver.py).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "data/base/errors.h"
#include "receive/receiverun.h"
#include "support/files.h"
#include "support/sftpserver.h"

using rp::ConnectionSettings;
using rp::ReceiveRun;
using rp::test::SftpServer;

namespace {

const QString kDir = ConnectionSettings::kDiretorioPadrao;

QByteArray salesBytes(const QString& name) {
    return "PED000001 " + name.toUtf8() + " a\xe7\xfa\x80\r\nITE 0001\r\n";
}

class ReceiveSftpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(serverHome_.isValid());
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(keys_.isValid());
        ASSERT_TRUE(QDir(serverHome_.path()).mkpath(kDir.mid(1)));
    }

    QString remoteDir() const { return serverHome_.path() + kDir; }

    void putRemote(const QString& name, const QByteArray& bytes) {
        rp::test::writeFile(remoteDir() + u'/' + name, bytes);
    }
    void putRemote(const QStringList& names) {
        for (const QString& name : names) putRemote(name, salesBytes(name));
    }
    QStringList remoteNames() const { return rp::test::fileNames(remoteDir()); }
    QStringList localNames() const { return rp::test::fileNames(work_.path()); }

    SftpServer& startServer(const QStringList& extra = {}) {
        server_ = std::make_unique<SftpServer>(serverHome_.path(), keys_.path(), extra);
        settings_ = server_->settings(kDir);
        return *server_;
    }

    // Runs once; the thrown error's text, or "" when the run ended normally.
    QString run(const QString& code, int* received = nullptr) {
        status_.clear();
        ReceiveRun command([this] { return settings_; }, work_.path(),
                           [this](const QString& s) { status_ << s; },
                           [this] {
                               if (onEvents_) onEvents_();
                           });
        try {
            const int n = command.run(code);
            if (received) *received = n;
        } catch (const rp::Error& e) {
            journal_ = command.journalLines();
            return e.text();
        }
        journal_ = command.journalLines();
        return {};
    }

    QTemporaryDir serverHome_;
    QTemporaryDir work_;
    QTemporaryDir keys_;
    std::unique_ptr<SftpServer> server_;
    ConnectionSettings settings_;
    QStringList status_;
    QStringList journal_;
    std::function<void()> onEvents_;
};

// The same sequence as over FTP, logged in with the password and with a key
// file: the rep's files arrive byte for byte, each takes its name only after
// its archive rename on the server; the other rep's file and old archives stay.
TEST_F(ReceiveSftpTest, PasswordOrKeyFetchesAndArchivesTheRepsFiles) {
    putRemote(
        {"VENDAS000123.txt", "VENDAS000123_2 com espaço.txt", "VENDAS000124.txt", "BKP_VENDAS000123_0.txt"});
    startServer();

    int received = -1;
    EXPECT_EQ(run(QStringLiteral("000123"), &received), QString());
    EXPECT_EQ(received, 2);
    EXPECT_EQ(status_, QStringList({"Vendedor: 000123", "Conectando ao Servidor", "Baixando VENDAS000123.txt",
                                    "Baixando VENDAS000123.txt", "Baixando VENDAS000123_2 com espaço.txt",
                                    "Baixando VENDAS000123_2 com espaço.txt",
                                    "2 Arquivo(s) Recebido(s) com Sucesso!"}));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt", "BKP_VENDAS000123_0.txt",
                                          "BKP_VENDAS000123_2 com espaço.txt", "VENDAS000124.txt"}));
    EXPECT_EQ(localNames(), QStringList({"VENDAS000123.txt", "VENDAS000123_2 com espaço.txt"}));
    EXPECT_EQ(rp::test::readFile(work_.path() + QStringLiteral("/VENDAS000123.txt")),
              salesBytes("VENDAS000123.txt"));

    // The key file alone: no password is offered (SENHA would be the key's passphrase).
    putRemote({"VENDAS000123_3.txt"});
    settings_.chaveSsh = server_->clientKeyFile();
    settings_.senha.clear();
    EXPECT_EQ(run(QStringLiteral("000123"), &received), QString());
    EXPECT_EQ(received, 1);
    EXPECT_EQ(rp::test::readFile(work_.path() + QStringLiteral("/VENDAS000123_3.txt")),
              salesBytes("VENDAS000123_3.txt"));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt", "BKP_VENDAS000123_0.txt",
                                          "BKP_VENDAS000123_2 com espaço.txt", "BKP_VENDAS000123_3.txt",
                                          "VENDAS000124.txt"}));

    // A wrong password is refused and fetches nothing.
    putRemote({"VENDAS000123_4.txt"});
    settings_ = server_->settings(kDir);
    settings_.senha = QStringLiteral("errada");
    EXPECT_EQ(run(QStringLiteral("000123")), QStringLiteral("Não conectado ao servidor SFTP"));
    EXPECT_TRUE(QFileInfo::exists(remoteDir() + QStringLiteral("/VENDAS000123_4.txt")));
}

// The server's host key must be the one the known-hosts file holds for it:
// a server missing from the file and a server whose key changed are refused
// before the login, with a sentence that says which; a known-hosts file that
// is not there is said as missing.
TEST_F(ReceiveSftpTest, AnUnknownOrChangedHostKeyIsRefused) {
    putRemote({"VENDAS000123.txt"});
    startServer();
    const QString known = rp::test::readFile(server_->knownHostsFile());
    const QString otherKey =
        QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl");
    struct Case {
        const char* name;
        QString knownHosts;  // null: no file
        const char* expected;
    };
    const QString port = QString::number(server_->port());
    const Case cases[] = {
        {"sem arquivo", QString(), "(KNOWN_HOSTS) não existe"},
        {"outro servidor", QStringLiteral("[127.0.0.1]:1 ") + otherKey + u'\n',
         "não está no arquivo de hosts conhecidos"},
        {"chave trocada", QStringLiteral("[127.0.0.1]:") + port + u' ' + otherKey + u'\n',
         "A chave do servidor SFTP mudou"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = keys_.filePath(QStringLiteral("known_hosts_") + QString::fromLatin1(c.name));
        if (!c.knownHosts.isNull()) rp::test::writeFile(file, c.knownHosts.toUtf8());
        settings_.knownHosts = file;
        EXPECT_EQ(run(QStringLiteral("000123")), QStringLiteral("Não conectado ao servidor SFTP"));
        ASSERT_GE(status_.size(), 3);
        EXPECT_TRUE(status_.at(2).contains(QString::fromUtf8(c.expected))) << status_.at(2).toStdString();
        EXPECT_TRUE(status_.at(2).contains(file)) << status_.at(2).toStdString();
    }
    EXPECT_EQ(remoteNames(), QStringList({"VENDAS000123.txt"}));
    EXPECT_TRUE(localNames().isEmpty());
    // The file the server itself wrote is accepted.
    settings_.knownHosts = server_->knownHostsFile();
    EXPECT_EQ(run(QStringLiteral("000123")), QString());
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt"}));
    EXPECT_FALSE(known.isEmpty());
}

// A server that dies in the middle of a transfer leaves neither the file
// nor a part of it in the work folder; the server's copy keeps its name.
TEST_F(ReceiveSftpTest, AServerKilledMidTransferLeavesNoPartialFile) {
    QByteArray big(2 * 1024 * 1024, 'x');
    putRemote(QStringLiteral("VENDAS000123.txt"), big);
    startServer({QStringLiteral("--die-after"), QStringLiteral("300000")});
    settings_.tentativas = 2;

    int received = -1;
    EXPECT_EQ(run(QStringLiteral("000123"), &received), QString());
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(server_->waitForExit(5000));
    EXPECT_TRUE(status_.contains(QStringLiteral("Erro em VENDAS000123.txt")))
        << status_.join('|').toStdString();
    EXPECT_EQ(status_.last(),
              QStringLiteral("0 Arquivo(s) Recebido(s) com Sucesso! 1 com erro: VENDAS000123.txt"));
    EXPECT_TRUE(localNames().isEmpty()) << localNames().join(' ').toStdString();
    EXPECT_EQ(remoteNames(), QStringList({"VENDAS000123.txt"}));
}

// A transfer cut off by a server that went away is tried again over a new
// connection once the server is back (here: restarted, without the fault,
// during the wait before the second try); the journal keeps every try.
TEST_F(ReceiveSftpTest, ATransferCutOffIsFetchedAgainOnceTheServerIsBack) {
    QByteArray big(2 * 1024 * 1024, 'y');
    putRemote(QStringLiteral("VENDAS000123.txt"), big);
    putRemote({"VENDAS000123_2.txt"});
    startServer({QStringLiteral("--die-after"), QStringLiteral("300000")});
    settings_.tentativas = 3;
    settings_.firstRetryDelayMs = 300;
    int restarts = 0;
    onEvents_ = [&] {
        if (server_->waitForExit(0) && restarts == 0) {
            ++restarts;
            server_->setExtraArgs({});
            server_->start();
        }
    };

    int received = -1;
    EXPECT_EQ(run(QStringLiteral("000123"), &received), QString());
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(received, 2);
    EXPECT_EQ(rp::test::readFile(work_.path() + QStringLiteral("/VENDAS000123.txt")), big);
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123.txt", "BKP_VENDAS000123_2.txt"}));
    ASSERT_GE(journal_.size(), 4) << journal_.join('\n').toStdString();
    EXPECT_TRUE(journal_.at(0).startsWith(QStringLiteral("Tentativa 1 de 3 (VENDAS000123.txt): ")))
        << journal_.at(0).toStdString();
    EXPECT_EQ(journal_.at(1), QStringLiteral("Tentativa 2 de 3 (VENDAS000123.txt): recebido"));
    EXPECT_TRUE(journal_.at(2).startsWith(QStringLiteral("VENDAS000123.txt: 2097152 bytes")));
}

}  // namespace
