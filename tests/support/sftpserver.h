#pragma once

#include <QString>
#include <QStringList>

#include "support/serverprocess.h"

namespace rp::test {

// A real SFTP server on 127.0.0.1 for one test: tools/sftpserver.py (asyncssh)
// run with /usr/bin/python3, serving root as "/". It takes the test password
// and a client key of its own making; its host key and the known-hosts line
// for it are kept in keyFolder, so a restarted server is the same server.
// Stopped when the object goes; start() throws std::runtime_error when it
// does not come up.
class SftpServer : public ScriptServer {
public:
    SftpServer(QString root, QString keyFolder, QStringList extraArgs = {});

    void start();  // on the same port once it has had one
    void setExtraArgs(QStringList extraArgs) { extraArgs_ = std::move(extraArgs); }
    QString knownHostsFile() const;  // this server's key, as the known-hosts line for 127.0.0.1 and its port
    QString clientKeyFile() const;   // a private key the server accepts for kUser

    // Settings that reach this server with the password: SFTP, host
    // 127.0.0.1, its port, the known-hosts file above; short time-outs; one
    // try, unless a test of the retries asks for more.
    ConnectionSettings settings(const QString& directory = QStringLiteral("/")) const;

private:
    QString root_;
    QString keyFolder_;
};

}  // namespace rp::test
