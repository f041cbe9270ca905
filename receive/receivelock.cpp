/*
 * Turns an flock on the work folder into an object's lifetime: the constructor opens and locks,
 * the destructor closes. ReceiveRun holds it as a local for a whole run, so an exception releases
 * it too.
 */
#include "receive/receivelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "data/base/errors.h"

namespace rp {

ReceiveLock::ReceiveLock(const QString& workFolder) {
    // The lock is on the folder itself: no file of ours appears in it.
    const QString path = QDir::toNativeSeparators(workFolder);
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
    // the lock after this one closes it.
    fd_ = ::open(QFile::encodeName(workFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw Error(
            QStringLiteral("Não foi possível abrir a pasta de trabalho %1 (%2). Confira se ela existe e "
                           "se este usuário pode usá-la")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    int rc;
    // A signal can interrupt the call; that is no refusal, so it is tried again.
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first because close() may change errno. The close is done here since a constructor
        // that throws never runs its destructor.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK)
            throw Error(QStringLiteral("Outro recebimento já está em andamento nesta pasta de trabalho (%1). "
                                       "Aguarde ele terminar e tente de novo")
                            .arg(path));
        throw Error(QStringLiteral("Não foi possível travar a pasta de trabalho %1 (%2)")
                        .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
}

ReceiveLock::~ReceiveLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace rp
