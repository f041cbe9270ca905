#include "support/ftpserver.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <stdexcept>

namespace rp::test {

namespace {
// The system interpreter: it has pyftpdlib; a python3 earlier on PATH may not.
const QString kPython = QStringLiteral("/usr/bin/python3");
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
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(kPython, args);
    if (!process_.waitForStarted(10000))
        throw std::runtime_error("ftpserver.py did not start: " + process_.errorString().toStdString());

    QByteArray out;
    const QDeadlineTimer deadline(15000);
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime()))) {
            const QString err = QString::fromUtf8(process_.readAllStandardError());
            stop();
            throw std::runtime_error("ftpserver.py did not get ready: " + err.toStdString());
        }
        out += process_.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    bool ok = false;
    if (line.startsWith("READY ")) port_ = line.mid(6).toInt(&ok);
    if (!ok || port_ <= 0) {
        stop();
        throw std::runtime_error("ftpserver.py said: " + line.toStdString());
    }
}

void FtpServer::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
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
