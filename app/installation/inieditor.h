#pragma once

#include <QByteArray>
#include <QString>

#include "data/base/errors.h"

namespace rp {

// The settings file could not be changed: a line that cannot be read, a
// read-only file, another change that kept it locked, or a write that failed.
// The file is as it was before.
class SettingsFileError : public Error {
public:
    using Error::Error;
};

// Changes one key of an INI file and nothing else. QSettings rewrites the
// whole file on every change: it drops lines it cannot read, turns bytes that
// are not UTF-8 into U+FFFD and reorders what operators wrote by hand. Here
// every other byte stays as it was, and the value is written the way QSettings
// reads it back, so reading can stay with QSettings.
class IniEditor {
public:
    explicit IniEditor(QString path);

    // Sets [section] key=value: the last line of that key (the one QSettings
    // reads) gets the new value; a missing key goes at the end of the last
    // such section, a missing section at the end of the file. The new text is
    // written beside the file and renamed over it, so a failed write leaves
    // the file whole; from the read to the rename the file's SettingsLock is
    // held. A file marked read-only is refused, never replaced. Throws
    // SettingsFileError naming a line that cannot be read, a read-only file,
    // the lock's holder or the reason of a failed write.
    void set(const QString& section, const QString& key, const QString& value);

    // The value as it stands right of "=": quoted and escaped as QSettings
    // writes it.
    static QByteArray encodeValue(const QString& value);

    // The whole file text with the key set; the same rules as set().
    static QByteArray edited(const QByteArray& text, const QString& section, const QString& key,
                             const QString& value, const QString& pathForMessages);

private:
    // Throws SettingsFileError for a file its owner may not write, or this user may not.
    void refuseReadOnly() const;

    QString path_;
};

}  // namespace rp
