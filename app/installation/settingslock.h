#pragma once

#include <QString>

namespace rp {

// Held by every change of one settings file (`configurar`, the settings
// dialog) from the moment the file is read until its replacement is in place:
// two changes of different keys at the same moment would otherwise both read
// the old file and the second rename would drop the first change.
//
// An operating-system lock (flock) on a small file beside the settings file:
// the settings file itself is replaced by a rename, so a lock on it would be
// on a file that is no longer there, and the folder may be the work folder,
// whose lock a receive holds for minutes. The lock goes with the process
// however it ends. While held, the lock file says who holds it.
class SettingsLock {
public:
    // How long a second change waits for the first one before giving up.
    static constexpr int kEsperaMs = 5000;

    // Takes the lock, waiting up to waitMs for another holder; throws
    // SettingsFileError naming the holder when it is still held then.
    explicit SettingsLock(const QString& settingsPath, int waitMs = kEsperaMs);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // .NAME.lock beside the settings file (beside the file a link points to).
    static QString lockPath(const QString& settingsPath);

private:
    int fd_ = -1;
    bool saidWho_ = false;
};

}  // namespace rp
