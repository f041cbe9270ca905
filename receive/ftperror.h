#pragma once

#include "data/errors.h"

namespace rp {

// A refused or failed FTP or SFTP step: the server's reply text, or what went
// wrong on the way to it (connection, time-out, certificate, host key, local
// file).
class FtpError : public Error {
public:
    // curlCode: libcurl's result for the step, 0 when the step failed before
    // or after libcurl (a bad setting, a local file).
    explicit FtpError(const QString& text, int curlCode = 0) : Error(text), curlCode_(curlCode) {}

    int curlCode() const { return curlCode_; }
    // Whether trying again later may succeed: the server could not be
    // reached, stopped answering or cut the transfer. A refused login, a
    // missing directory or a refused host key stay as they are.
    bool isTransient() const;

private:
    int curlCode_ = 0;
};

}  // namespace rp
