#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "receive/connectionsettings.h"

namespace rp::test {

// A real FTP server on 127.0.0.1 for one test: tools/ftpserver.py run with
// /usr/bin/python3, serving root as the user's home. extraArgs takes the
// script's options (faults, --cert ...). The server is stopped when the
// object goes; start() throws std::runtime_error when it does not come up.
class FtpServer {
public:
    static constexpr const char* kUser = "vendedor";
    static constexpr const char* kPassword = "s3nha-de-teste";

    explicit FtpServer(QString root, QStringList extraArgs = {});
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    void start();
    void stop();  // SIGTERM, then SIGKILL if it lingers
    bool isRunning() const;
    // Waits for a server that is meant to end by itself (--die-after).
    bool waitForExit(int msecs);

    int port() const { return port_; }
    QString root() const { return root_; }
    QString log();  // what the server wrote on standard error

    // Settings that reach this server: host 127.0.0.1, its port, the test
    // user, directory as given; short time-outs; one try.
    ConnectionSettings settings(const QString& directory = QStringLiteral("/")) const;

private:
    QString root_;
    QStringList extraArgs_;
    QProcess process_;
    int port_ = 0;
};

}  // namespace rp::test
