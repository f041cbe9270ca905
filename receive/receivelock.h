#pragma once

#include <QString>

namespace rp {

// Held by every receive of one work folder (the window's, `receber VENDEDOR`
// and `receber --todos`): they share the temporary names of the files being
// fetched, so a second one must not start while the first works. An
// operating-system lock (flock) on the work folder itself: it goes with the
// process however the process ends, so a killed run never leaves it held.
class ReceiveLock {
public:
    // Takes the lock or throws rp::Error at once, without waiting, when
    // another receive holds it.
    explicit ReceiveLock(const QString& workFolder);
    ~ReceiveLock();
    ReceiveLock(const ReceiveLock&) = delete;
    ReceiveLock& operator=(const ReceiveLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace rp
