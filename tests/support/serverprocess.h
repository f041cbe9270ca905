#pragma once

#include <QProcess>
#include <QStringList>

namespace rp::test {

// A test server script run by python3 that prints "READY <port>" once it
// listens (tools/ftpserver.py, tools/sftpserver.py). Returns the port; throws
// std::runtime_error with the script's own words when it does not get ready
// within readyMs (the process is stopped then).
int startServerScript(QProcess& process, const QStringList& args, int readyMs);

// Ends the script: terminate, then kill after five seconds.
void stopServerScript(QProcess& process);

}  // namespace rp::test
