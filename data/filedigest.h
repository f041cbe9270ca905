#pragma once

#include <QString>

namespace rp {

// The SHA-256 of a file's bytes in lower-case hex, as the run journal records
// received and imported files; empty when the file cannot be read.
QString sha256OfFile(const QString& path);

}  // namespace rp
