/*
 * Writes moments as UTC text with three millisecond digits and reads them back as local time: at
 * UTC-3, 15:00 is stored as 18:00.
 */
#include "data/base/journaltime.h"

#include <QTimeZone>

namespace rp::journaltime {

QString toStored(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime fromStored(const QString& text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) return {};
    return t.toLocalTime();
}

}  // namespace rp::journaltime
