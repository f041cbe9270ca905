#include "support/ftpserver.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <stdexcept>

#include "support/serverprocess.h"

namespace rp::test {

namespace {
// The system interpreter: it has pyftpdlib; a python3 earlier on PATH may not.
const QString kScript = QStringLiteral(RP_SOURCE_DIR "/tools/ftpserver.py");
}  // namespace

FtpServer::FtpServer(QString root, QStringList extraArgs)
    : root_(std::move(root)), extraArgs_(std::move(extraArgs)) {
    start();
}

FtpServer::~FtpServer() {
    stop();
}

void FtpServer::start() {
    stop();
    QStringList args{kScript,
                     QStringLiteral("--root"),
                     root_,
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--user"),
                     QString::fromLatin1(kUser),
                     QStringLiteral("--password"),
                     QString::fromLatin1(kPassword)};
    args << extraArgs_;
    port_ = startServerScript(process_, args, 15000);
}

void FtpServer::stop() {
    stopServerScript(process_);
}

bool FtpServer::isRunning() const {
    return process_.state() != QProcess::NotRunning;
}

bool FtpServer::waitForExit(int msecs) {
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(msecs);
}

QString FtpServer::log() {
    return QString::fromUtf8(process_.readAllStandardError());
}

ConnectionSettings FtpServer::settings(const QString& directory) const {
    ConnectionSettings s;
    s.ftp = QStringLiteral("127.0.0.1");
    s.porta = port_;
    s.usuario = QString::fromLatin1(kUser);
    s.senha = QString::fromLatin1(kPassword);
    s.diretorio = directory;
    s.connectTimeoutSec = 10;
    s.idleTimeoutSec = 10;
    // One try, unless a test of the retries asks for more.
    s.tentativas = 1;
    s.firstRetryDelayMs = 100;
    return s;
}

}  // namespace rp::test
