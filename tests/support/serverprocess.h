#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "receive/connectionsettings.h"

namespace rp::test {

// A test server script run by python3 that prints "READY <port>" once it
// listens (tools/ftpserver.py, tools/sftpserver.py). Returns the port; throws
// std::runtime_error with the script's own words when it does not get ready
// within readyMs (the process is stopped then).
int startServerScript(QProcess& process, const QStringList& args, int readyMs);

// Ends the script: terminate, then kill after five seconds.
void stopServerScript(QProcess& process);

// What the FTP and SFTP test servers share: one server script, its port and
// its log, the test user, and settings that reach it. Stopped when the object goes.
class ScriptServer {
public:
    static constexpr const char* kUser = "vendedor";
    static constexpr const char* kPassword = "s3nha-de-teste";

    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    void stop();  // SIGTERM, then SIGKILL if it lingers
    bool isRunning() const;
    // Waits for a server that is meant to end by itself (--die-after).
    bool waitForExit(int msecs);
    int port() const { return port_; }
    QString log();  // what the server wrote on standard error

protected:
    explicit ScriptServer(QStringList extraArgs) : extraArgs_(std::move(extraArgs)) {}
    ~ScriptServer();

    // Starts the script (its path first) with the given options, then the
    // extra ones, and keeps the port it listens on.
    void launch(QStringList args, int readyMs);
    // Host 127.0.0.1, the port, the test user, directory as given; short
    // time-outs; one try, unless a test of the retries asks for more.
    ConnectionSettings baseSettings(const QString& directory) const;

    QStringList extraArgs_;
    int port_ = 0;

private:
    QProcess process_;
};

}  // namespace rp::test
