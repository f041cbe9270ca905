#include "support/sftpserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "support/serverprocess.h"

namespace rp::test {

namespace {
// The system interpreter: it has asyncssh; a python3 earlier on PATH may not.
const QString kScript = QStringLiteral(RP_SOURCE_DIR "/tools/sftpserver.py");
}  // namespace

SftpServer::SftpServer(QString root, QString keyFolder, QStringList extraArgs)
    : root_(std::move(root)), keyFolder_(std::move(keyFolder)), extraArgs_(std::move(extraArgs)) {
    start();
}

SftpServer::~SftpServer() {
    stop();
}

QString SftpServer::knownHostsFile() const {
    return QDir(keyFolder_).filePath(QStringLiteral("known_hosts"));
}

QString SftpServer::clientKeyFile() const {
    return QDir(keyFolder_).filePath(QStringLiteral("cliente"));
}

void SftpServer::start() {
    stop();
    QDir().mkpath(keyFolder_);
    const QDir keys(keyFolder_);
    QStringList args{kScript,
                     QStringLiteral("--root"),
                     root_,
                     QStringLiteral("--port"),
                     port_ > 0 ? QString::number(port_) : QStringLiteral("0"),
                     QStringLiteral("--user"),
                     QString::fromLatin1(kUser),
                     QStringLiteral("--password"),
                     QString::fromLatin1(kPassword),
                     QStringLiteral("--host-key"),
                     keys.filePath(QStringLiteral("servidor")),
                     QStringLiteral("--known-hosts"),
                     knownHostsFile()};
    // One client key for the server's whole life, across restarts.
    if (QFileInfo::exists(clientKeyFile()))
        args << QStringLiteral("--authorized-key") << clientKeyFile() + QStringLiteral(".pub");
    else
        args << QStringLiteral("--client-key") << clientKeyFile();
    args << extraArgs_;
    port_ = startServerScript(process_, args, 30000);
}

void SftpServer::stop() {
    stopServerScript(process_);
}

bool SftpServer::isRunning() const {
    return process_.state() != QProcess::NotRunning;
}

bool SftpServer::waitForExit(int msecs) {
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(msecs);
}

QString SftpServer::log() {
    return QString::fromUtf8(process_.readAllStandardError());
}

ConnectionSettings SftpServer::settings(const QString& directory) const {
    ConnectionSettings s;
    s.protocolo = ConnectionSettings::Protocolo::Sftp;
    s.ftp = QStringLiteral("127.0.0.1");
    s.porta = port_;
    s.usuario = QString::fromLatin1(kUser);
    s.senha = QString::fromLatin1(kPassword);
    s.diretorio = directory;
    s.knownHosts = knownHostsFile();
    s.connectTimeoutSec = 10;
    s.idleTimeoutSec = 10;
    s.tentativas = 1;
    s.firstRetryDelayMs = 100;
    return s;
}

}  // namespace rp::test
