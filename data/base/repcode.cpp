/*
 * Both functions give six-character codes, but normalize pads the raw text while asNumberText
 * parses it first: " 12" becomes "000 12" in one, "000012" in the other.
 */
#include "data/base/repcode.h"

#include "data/base/errors.h"

namespace rp::repcode {

QString normalize(const QString& code) {
    QString s = code;
    while (s.size() < 6) s.prepend(QLatin1Char('0'));
    return s;
}

QString asNumberText(const QString& code) {
    bool ok = false;
    const qlonglong n = code.trimmed().toLongLong(&ok);
    if (!ok) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(code));
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

}  // namespace rp::repcode
