#pragma once

#include "data/base/errors.h"

namespace rp {

// A refused or failed FTP or SFTP step. The text is what the operator reads
// (a short sentence for the common failures); detail() keeps the server's
// reply or libcurl's own words for the journal and standard error.
class FtpError : public Error {
public:
    // curlCode: libcurl's result for the step, 0 when the step failed before
    // or after libcurl (a bad setting, a local file).
    explicit FtpError(QString message, QString detail = {}, int curlCode = 0)
        : Error(std::move(message)), detail_(std::move(detail)), curlCode_(curlCode) {}
    FtpError(const QString& message, int curlCode) : Error(message), curlCode_(curlCode) {}

    // The server's reply or libcurl's text; the message itself when there is no other.
    QString detail() const { return detail_.isEmpty() ? message() : detail_; }
    int curlCode() const { return curlCode_; }
    // Whether trying again later may succeed: the server could not be
    // reached, stopped answering or cut the transfer. A refused login, a
    // missing directory or a refused host key stay as they are.
    bool isTransient() const;

private:
    QString detail_;
    int curlCode_ = 0;
};

}  // namespace rp
