#pragma once

#include <curl/curl.h>

#include <QString>

namespace rp {

// What the FTP client was doing when a step failed: the same libcurl code
// means one thing at the login and another in the middle of a transfer.
enum class FtpStep { Connect, Directory, List, Get, Rename };

// The short sentence in Portuguese the operator reads for the common
// failures (server not found, connection refused, time-out, login refused,
// directory missing, transfer cut, certificate refused). Empty for any other
// case: the caller then shows the server's reply or libcurl's text as it is.
// replyCode is the server's last reply number (0 when there was none).
QString ftpErrorSentence(CURLcode code, FtpStep step, int replyCode);

}  // namespace rp
