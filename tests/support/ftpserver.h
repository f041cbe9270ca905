#pragma once

#include <QString>
#include <QStringList>

#include "support/serverprocess.h"

namespace rp::test {

// A real FTP server on 127.0.0.1 for one test: tools/ftpserver.py run with
// /usr/bin/python3, serving root as the user's home. extraArgs takes the
// script's options (faults, --cert ...). The server is stopped when the
// object goes; start() throws std::runtime_error when it does not come up.
class FtpServer : public ScriptServer {
public:
    explicit FtpServer(QString root, QStringList extraArgs = {});

    void start();
    QString root() const { return root_; }

    // Settings that reach this server: host 127.0.0.1, its port, the test
    // user, directory as given; short time-outs; one try.
    ConnectionSettings settings(const QString& directory = QStringLiteral("/")) const;

private:
    QString root_;
};

}  // namespace rp::test
