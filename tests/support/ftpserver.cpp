#include "support/ftpserver.h"

namespace rp::test {

namespace {
// The system interpreter: it has pyftpdlib; a python3 earlier on PATH may not.
const QString kScript = QStringLiteral(RP_SOURCE_DIR "/tools/ftpserver.py");
}  // namespace

FtpServer::FtpServer(QString root, QStringList extraArgs)
    : ScriptServer(std::move(extraArgs)), root_(std::move(root)) {
    start();
}

void FtpServer::start() {
    stop();
    launch({kScript, QStringLiteral("--root"), root_, QStringLiteral("--port"), QStringLiteral("0")}, 15000);
}

ConnectionSettings FtpServer::settings(const QString& directory) const {
    return baseSettings(directory);
}

}  // namespace rp::test
