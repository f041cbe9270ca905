#pragma once

#include "data/errors.h"

namespace rp {

// A refused or failed FTP step. The text is what the operator reads (a short
// sentence for the common failures); detail() keeps the server's reply or
// libcurl's own words for the journal and standard error.
class FtpError : public Error {
public:
    explicit FtpError(QString message, QString detail = {})
        : Error(std::move(message)), detail_(std::move(detail)) {}

    // The server's reply or libcurl's text; the message itself when there is no other.
    QString detail() const { return detail_.isEmpty() ? message() : detail_; }

private:
    QString detail_;
};

}  // namespace rp
