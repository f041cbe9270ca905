#pragma once

#include "data/errors.h"

namespace rp {

// A refused or failed FTP step: the server's reply text, or what went wrong
// on the way to it (connection, time-out, certificate, local file).
class FtpError : public Error {
public:
    using Error::Error;
};

}  // namespace rp
