#include "support/serverprocess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <stdexcept>

namespace rp::test {

int startServerScript(QProcess& process, const QStringList& args, int readyMs) {
    const std::string name = args.isEmpty() ? "server" : QFileInfo(args.first()).fileName().toStdString();
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process.waitForStarted(10000))
        throw std::runtime_error(name + " did not start: " + process.errorString().toStdString());

    QByteArray out;
    const QDeadlineTimer deadline(readyMs);
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            const QString err = QString::fromUtf8(process.readAllStandardError());
            stopServerScript(process);
            throw std::runtime_error(name + " did not get ready: " + err.toStdString());
        }
        out += process.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    bool ok = false;
    int port = 0;
    if (line.startsWith("READY ")) port = line.mid(6).toInt(&ok);
    if (!ok || port <= 0) {
        stopServerScript(process);
        throw std::runtime_error(name + " said: " + line.toStdString());
    }
    return port;
}

void stopServerScript(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace rp::test
