/*
 * Helpers shared by the FTP and SFTP paths: text is checked or quoted before it goes into a
 * command or URL, listings are parsed into files, and libcurl activity is traced to the log. The
 * functions in the inner namespace keep no state between calls, so their order does not matter.
 * The file also holds the rule that decides whether a failure is worth another try, which the
 * connection and download loops of the receive command consult before they wait and retry.
 */
#include "receive/ftpwire.h"

#include <QDateTime>
#include <QUrl>

#include "data/base/logcategories.h"
#include "receive/ftperror.h"

namespace rp {

namespace ftpwire {

void traceConversation(curl_infotype type, const char* data, size_t size) {
    const char* mark = nullptr;
    switch (type) {
        case CURLINFO_TEXT:
            mark = "* ";
            break;
        case CURLINFO_HEADER_OUT:
            mark = "> ";
            break;
        case CURLINFO_HEADER_IN:
            mark = "< ";
            break;
        default:
            return;
    }
    if (!lcReceive().isDebugEnabled()) return;
    // libcurl's debug data is not null-terminated, so the length must come from size. One call may
    // carry several lines.
    const QByteArray text(data, qsizetype(size));
    for (QByteArray line : text.split('\n')) {
        while (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        // Compared in upper case, so "pass abc" is masked too and is logged as "pass ****".
        if (type == CURLINFO_HEADER_OUT && line.left(5).toUpper() == "PASS ") line = line.left(5) + "****";
        qCDebug(lcReceive).noquote() << mark + QString::fromUtf8(line);
    }
}

void traceSftpOperation(const QByteArray& url, const QList<QByteArray>& quote, bool listOnly, bool noBody) {
    if (!lcReceive().isDebugEnabled()) return;
    for (const QByteArray& command : quote)
        qCDebug(lcReceive).noquote() << QStringLiteral("> ") + QString::fromUtf8(command);
    // Without a body nothing is listed or fetched; the quoted commands above were the whole
    // operation.
    if (noBody) return;
    // The path is taken still encoded and decoded once, so "%20" is logged as a space and "%2520"
    // as "%20".
    const QString path =
        QUrl::fromPercentEncoding(QUrl(QString::fromUtf8(url)).path(QUrl::FullyEncoded).toUtf8());
    qCDebug(lcReceive).noquote() << (listOnly ? QStringLiteral("> listagem de ")
                                              : QStringLiteral("> leitura de ")) +
                                        path;
}

bool hasControlCharacters(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    }
    return false;
}

void refuseControlCharacters(const QString& text, const QString& what) {
    if (hasControlCharacters(text))
        throw FtpError(
            QStringLiteral("%1 contém caracteres de controle e não pode ser enviado ao servidor FTP")
                .arg(what));
}

bool isPlainHost(const QString& host) {
    if (host.isEmpty()) return false;
    for (const QChar c : host) {
        // Colon and brackets admit IPv6 literals such as "[::1]". Letters outside ASCII are
        // refused.
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'.' || c == u'-' || c == u'_' || c == u':' || c == u'[' || c == u']';
        if (!ok) return false;
    }
    return true;
}

// Not the same set as isTransient(): certificate, local write and callback-abort results count
// here but are not retried.
bool isTransportFailure(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_WRITE_ERROR:
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return true;
        default:
            return false;
    }
}

QByteArray sftpQuoted(const QString& path) {
    QByteArray out = "\"";
    // Going byte by byte is sound in UTF-8, where no byte of a multibyte character equals a quote
    // or backslash. The name a"b becomes "a\"b".
    for (const char c : path.toUtf8()) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Returns -1 when the first 14 characters are not a valid date and time. "20270102083000.123"
// loses its fraction and gives 1798878600.
qint64 mlsdTime(const QString& value) {
    const QDateTime t = QDateTime::fromString(value.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (!t.isValid()) return -1;
    // The parsed value carries local time; the same date and clock reading are rebuilt as UTC,
    // without converting.
    return QDateTime(t.date(), t.time(), Qt::UTC).toSecsSinceEpoch();
}

QMap<QString, FtpClient::RemoteFile> parseMlsd(const QByteArray& listing) {
    QMap<QString, FtpClient::RemoteFile> files;
    for (QByteArray line : listing.split('\n')) {
        while (line.endsWith('\r')) line.chop(1);
        // "type=file;size=120;modify=20270102083000; VENDAS000123.txt": the
        // facts end at the first space, the name is all the rest.
        const qsizetype space = line.indexOf(' ');
        // Also skips the empty piece after the last line break.
        if (space < 0) continue;
        const QString name = QString::fromUtf8(line.mid(space + 1));
        FtpClient::RemoteFile file;
        bool plainFile = false;
        // Facts may come in any order, so the type is only acted on after the loop. The empty
        // piece after the last semicolon has no "=" and is skipped.
        for (const QByteArray& fact : line.left(space).split(';')) {
            const qsizetype eq = fact.indexOf('=');
            if (eq < 0) continue;
            const QByteArray key = fact.left(eq).toLower();
            const QByteArray value = fact.mid(eq + 1);
            if (key == "type") plainFile = value.toLower() == "file";
            if (key == "size") file.size = value.toLongLong();
            if (key == "modify") file.modified = mlsdTime(QString::fromLatin1(value));
        }
        // Directories and entries without a type are dropped. A repeated name keeps its last
        // entry.
        if (plainFile && !name.isEmpty()) files.insert(name, file);
    }
    return files;
}

}  // namespace ftpwire

bool FtpError::isTransient() const {
    // Code 0, used for failures outside libcurl, is CURLE_OK and falls to the default, so those
    // are not retried.
    switch (CURLcode(curlCode_)) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_ACCEPT_TIMEOUT:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
        case CURLE_FTP_PORT_FAILED:
        // The SSH layer's own failure: over SFTP, a connection that went away
        // in the middle of a transfer ends as this.
        case CURLE_SSH:
            return true;
        default:
            return false;
    }
}

}  // namespace rp
