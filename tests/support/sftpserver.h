#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "receive/connectionsettings.h"

namespace rp::test {

// A real SFTP server on 127.0.0.1 for one test: tools/sftpserver.py (asyncssh)
// run with /usr/bin/python3, serving root as "/". It takes the test password
// and a client key of its own making; its host key and the known-hosts line
// for it are kept in keyFolder, so a restarted server is the same server.
// Stopped when the object goes; start() throws std::runtime_error when it
// does not come up.
class SftpServer {
public:
    static constexpr const char* kUser = "vendedor";
    static constexpr const char* kPassword = "s3nha-de-teste";

    SftpServer(QString root, QString keyFolder, QStringList extraArgs = {});
    ~SftpServer();
    SftpServer(const SftpServer&) = delete;
    SftpServer& operator=(const SftpServer&) = delete;

    void start();  // on the same port once it has had one
    void setExtraArgs(QStringList extraArgs) { extraArgs_ = std::move(extraArgs); }
    void stop();  // SIGTERM, then SIGKILL if it lingers
    bool isRunning() const;
    bool waitForExit(int msecs);

    int port() const { return port_; }
    QString knownHostsFile() const;  // this server's key, as the known-hosts line for 127.0.0.1 and its port
    QString clientKeyFile() const;   // a private key the server accepts for kUser
    QString log();

    // Settings that reach this server with the password: SFTP, host
    // 127.0.0.1, its port, the known-hosts file above; short time-outs; one
    // try, unless a test of the retries asks for more.
    ConnectionSettings settings(const QString& directory = QStringLiteral("/")) const;

private:
    QString root_;
    QString keyFolder_;
    QStringList extraArgs_;
    QProcess process_;
    int port_ = 0;
};

}  // namespace rp::test
