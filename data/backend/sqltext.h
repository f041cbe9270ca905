#pragma once

#include <QString>

namespace rp {

// An SQL identifier in double quotes, inner quotes doubled: table and column
// names come from declarations and stored schemas, and some are keywords
// ("NATURAL").
QString quoteIdentifier(const QString& identifier);

}  // namespace rp
