/*
 * Doubles inner quotes before adding the outer pair: a"b becomes "a""b".
 */
#include "data/backend/sqltext.h"

namespace rp {

QString quoteIdentifier(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

}  // namespace rp
