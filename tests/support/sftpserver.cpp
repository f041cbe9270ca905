/*
 * Runs the SFTP script with its keys in a folder that outlives a single start. The constructor
 * already starts the server, and start() may be called again to restart it, for instance after
 * setExtraArgs. Host key, known-hosts file and port_ carry over, so settings handed out earlier
 * still reach it.
 */
#include "support/sftpserver.h"

#include <QDir>
#include <QFileInfo>

namespace rp::test {

namespace {
// The system interpreter: it has asyncssh; a python3 earlier on PATH may not.
const QString kScript = QStringLiteral(RP_SOURCE_DIR "/tools/sftpserver.py");
}  // namespace

SftpServer::SftpServer(QString root, QString keyFolder, QStringList extraArgs)
    : ScriptServer(std::move(extraArgs)), root_(std::move(root)), keyFolder_(std::move(keyFolder)) {
    start();
}

QString SftpServer::knownHostsFile() const {
    return QDir(keyFolder_).filePath(QStringLiteral("known_hosts"));
}

QString SftpServer::clientKeyFile() const {
    return QDir(keyFolder_).filePath(QStringLiteral("cliente"));
}

void SftpServer::start() {
    // Frees the port, which the new process is about to ask for again; port_ itself keeps its
    // value. On the first start there is nothing to stop.
    stop();
    QDir().mkpath(keyFolder_);
    const QDir keys(keyFolder_);
    // Port 0 leaves the choice to the script, and launch stores the port it reports.
    QStringList args{kScript,
                     QStringLiteral("--root"),
                     root_,
                     QStringLiteral("--port"),
                     port_ > 0 ? QString::number(port_) : QStringLiteral("0"),
                     QStringLiteral("--host-key"),
                     keys.filePath(QStringLiteral("servidor")),
                     QStringLiteral("--known-hosts"),
                     knownHostsFile()};
    // One client key for the server's whole life, across restarts.
    if (QFileInfo::exists(clientKeyFile()))
        args << QStringLiteral("--authorized-key") << clientKeyFile() + QStringLiteral(".pub");
    else
        args << QStringLiteral("--client-key") << clientKeyFile();
    launch(args, 30000);
}

ConnectionSettings SftpServer::settings(const QString& directory) const {
    // The known-hosts file is written by way of the script's options, so it belongs to this
    // server's host key.
    ConnectionSettings s = baseSettings(directory);
    s.protocolo = ConnectionSettings::Protocolo::Sftp;
    s.knownHosts = knownHostsFile();
    return s;
}

}  // namespace rp::test
