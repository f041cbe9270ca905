#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "receive/connectionsettings.h"
#include "receive/ftperror.h"

namespace rp {

// The few FTP operations "Receber" needs, over one libcurl easy handle so the
// control connection (and the login) carries over from one operation to the
// next. Data connections are active (PORT on the control connection's own
// address); transfers are binary. Every failure throws FtpError with the
// server's reply text when the server refused, else with what went wrong.
//
// Paths are tracked here, not left to the server: after changeDirectory the
// client knows the absolute remote directory and puts it in front of every
// relative name, so nothing depends on where libcurl left the server.
class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Called now and then while an operation waits on the network (at most
    // every few tens of milliseconds), so a window can repaint: with the
    // bytes of the operation's data received so far and their total, 0 while
    // the server has not told it (a get learns the file's size first).
    using ProgressHandler = std::function<void(qint64 received, qint64 total)>;
    void setProgressHandler(ProgressHandler handler);

    // Connects, logs in and sets binary type. A connection that is still
    // open is dropped first. On failure the client is left unconnected.
    void connect(const ConnectionSettings& settings);
    bool isConnected() const;
    // Closes the connection (QUIT when the server still listens). Never throws.
    void disconnect() noexcept;

    // CWD; relative directories are taken from the current one.
    void changeDirectory(const QString& directory);
    QString currentDirectory() const;  // absolute, "/" after the login when the server says so

    // NLST of the current directory: names only, in the server's order.
    QStringList listNames();

    // What the server says of a file: its size and its modification time
    // (seconds since 1970), -1 where it does not say.
    struct RemoteFile {
        qint64 size = -1;
        qint64 modified = -1;
        bool operator==(const RemoteFile&) const = default;
    };
    // The plain files of the current directory with their facts, from one
    // MLSD; nullopt over SFTP or when the server does not offer MLSD (it is
    // not asked again on this connection).
    std::optional<QMap<QString, RemoteFile>> listDetails();
    // One file's facts: SIZE and MDTM over FTP, a stat over SFTP.
    RemoteFile stat(const QString& remoteName);

    // RETR of remoteName into localPath. Fails before any transfer when
    // localPath already exists; never resumes. When the transfer fails, the
    // local file it created is removed again.
    void get(const QString& remoteName, const QString& localPath);

    // RNFR from, RNTO to.
    void rename(const QString& from, const QString& to);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
