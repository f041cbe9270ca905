#pragma once

#include <QDateTime>
#include <QString>

// How the program's own tables store a moment: UTC in ISO 8601 with a "Z",
// so that the text sorts in time order whatever the machine's time zone.
namespace rp::journaltime {

QString toStored(const QDateTime& when);
QDateTime fromStored(const QString& text);  // local time; invalid for a text that is not a moment

}  // namespace rp::journaltime
