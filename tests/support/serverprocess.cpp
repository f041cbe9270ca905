/*
 * Starts a Python server script, learns its port from the first line it prints, and ends it again.
 * ScriptServer wraps the two free functions around one QProcess and adds the test user to the
 * command line. The port it keeps goes into the connection settings, so launch must have succeeded
 * before baseSettings gives usable ones.
 */
#include "support/serverprocess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <stdexcept>

namespace rp::test {

int startServerScript(QProcess& process, const QStringList& args, int readyMs) {
    const std::string name = args.isEmpty() ? "server" : QFileInfo(args.first()).fileName().toStdString();
    // Keeps the log on standard error out of the line that carries the port.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process.waitForStarted(10000))
        throw std::runtime_error(name + " did not start: " + process.errorString().toStdString());

    QByteArray out;
    const QDeadlineTimer deadline(readyMs);
    while (!out.contains('\n')) {
        // Each wait gets only the time that remains, so output in small pieces cannot stretch the
        // limit. The wait also fails when the script exits early.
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
    // "READY 2121" gives 2121. Other text, or a port of 0, leads to the exception below.
    if (line.startsWith("READY ")) port = line.mid(6).toInt(&ok);
    if (!ok || port <= 0) {
        stopServerScript(process);
        throw std::runtime_error(name + " said: " + line.toStdString());
    }
    return port;
}

void stopServerScript(QProcess& process) {
    // Allows repeated calls, such as stop() followed by the destructor.
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

ScriptServer::~ScriptServer() {
    stop();
}

void ScriptServer::launch(QStringList args, int readyMs) {
    args << QStringLiteral("--user") << QString::fromLatin1(kUser) << QStringLiteral("--password")
         << QString::fromLatin1(kPassword) << extraArgs_;
    // If this throws, port_ keeps its earlier value.
    port_ = startServerScript(process_, args, readyMs);
}

void ScriptServer::stop() {
    stopServerScript(process_);
}

bool ScriptServer::isRunning() const {
    return process_.state() != QProcess::NotRunning;
}

bool ScriptServer::waitForExit(int msecs) {
    // The state is tested first because waitForFinished returns false for a process that has
    // already ended.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(msecs);
}

QString ScriptServer::log() {
    // Reading empties the buffer, so each call returns only what came since the last one.
    return QString::fromUtf8(process_.readAllStandardError());
}

ConnectionSettings ScriptServer::baseSettings(const QString& directory) const {
    ConnectionSettings s;
    s.ftp = QStringLiteral("127.0.0.1");
    s.porta = port_;
    s.usuario = QString::fromLatin1(kUser);
    s.senha = QString::fromLatin1(kPassword);
    s.diretorio = directory;
    s.connectTimeoutSec = 10;
    s.idleTimeoutSec = 10;
    s.tentativas = 1;
    s.firstRetryDelayMs = 100;
    // The tests of the wait for a file to stop changing ask for it.
    s.esperaEstavelSec = 0;
    return s;
}

}  // namespace rp::test
