#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include "receive/ftpclient.h"

// What FtpClient puts on the wire and reads back from it, apart from the
// libcurl session itself: names checked and quoted for a command line, the
// MLSD listing read, libcurl's results told apart, the conversation traced.
namespace rp::ftpwire {

// The conversation with the server for support, as libcurl tells it, in the
// rp.receive debug category (--verbose, or QT_LOGGING_RULES): over FTP the
// commands sent ("> ") and the replies ("< "), over SFTP the protocol steps
// libcurl reports ("* "). The password sent with PASS is masked; the files'
// bytes and TLS records are left out.
void traceConversation(curl_infotype type, const char* data, size_t size);

// Over SFTP libcurl tells little of each operation: the trace names what is
// asked of the server (the commands sent first, such as a rename, and the
// path listed or fetched). The address holds no user or password.
void traceSftpOperation(const QByteArray& url, const QList<QByteArray>& quote, bool listOnly, bool noBody);

// A name or path goes into an FTP command line as it is: a CR or LF in it
// would end our command and start another one of someone else's choosing.
bool hasControlCharacters(const QString& text);
// Throws FtpError naming `what` when the text has a control character.
void refuseControlCharacters(const QString& text, const QString& what);

// Host names and addresses only: anything else (a slash, "@", a space) would
// change the meaning of the URL we build around it.
bool isPlainHost(const QString& host);

// Transport failures, where the last reply of the server says nothing about
// what went wrong.
bool isTransportFailure(CURLcode rc);

// A name inside an SFTP quote command: in double quotes, with the quote and
// the backslash escaped, so a space or a quote in it keeps the command whole.
QByteArray sftpQuoted(const QString& path);

// MLSD's "modify" fact, YYYYMMDDHHMMSS[.sss] in UTC, as seconds since 1970.
qint64 mlsdTime(const QString& value);

// The plain files of an MLSD listing with their size and time: "type=file;
// size=120;modify=20270102083000; VENDAS000123.txt" (the facts end at the
// first space, the name is all the rest).
QMap<QString, FtpClient::RemoteFile> parseMlsd(const QByteArray& listing);

}  // namespace rp::ftpwire
