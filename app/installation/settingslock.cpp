#include "app/installation/settingslock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "app/installation/inieditor.h"
#include "data/journals/runjournal.h"

namespace rp {

namespace {

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Who this process is, for the one that finds the lock taken.
QByteArray holderText() {
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QStringLiteral("programa");
    return QStringLiteral("processo %1 (%2) do usuário %3 na máquina %4, desde %5")
        .arg(QCoreApplication::applicationPid())
        .arg(program, RunJournal::currentUser(), RunJournal::currentMachine(),
             QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
        .toUtf8();
}

QString readHolder(int fd) {
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QString::fromUtf8(buffer, n).trimmed() : QString();
}

}  // namespace

QString SettingsLock::lockPath(const QString& settingsPath) {
    QFileInfo info(settingsPath);
    if (info.isSymLink() && info.exists()) info = QFileInfo(info.canonicalFilePath());
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
}

SettingsLock::SettingsLock(const QString& settingsPath, int waitMs) {
    const QString where = QDir::toNativeSeparators(QFileInfo(settingsPath).absoluteFilePath());
    const QString lockFile = lockPath(settingsPath);
    const QByteArray native = QFile::encodeName(lockFile);
    fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    int err = errno;
    // A lock file made by another user of a shared installation may be theirs
    // to write; locking needs only to open it.
    if (fd_ < 0 && err == EACCES) fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw SettingsFileError(
            QStringLiteral(
                "Não foi possível gravar o arquivo de configuração %1: o arquivo de trava %2 não "
                "pode ser criado (%3). O arquivo não foi alterado; verifique o espaço livre em disco e as "
                "permissões da pasta")
                .arg(where, QDir::toNativeSeparators(lockFile), systemError(err)));
    }

    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || deadline.hasExpired()) {
            const QString holder = err == EWOULDBLOCK ? readHolder(fd_) : QString();
            ::close(fd_);
            fd_ = -1;
            if (err != EWOULDBLOCK)
                throw SettingsFileError(
                    QStringLiteral("Não foi possível travar o arquivo de configuração %1 para gravá-lo (%2). "
                                   "O arquivo não foi alterado")
                        .arg(where, systemError(err)));
            throw SettingsFileError(
                QStringLiteral("O arquivo de configuração %1 está sendo alterado por outro programa (%2) há "
                               "mais de %3 segundos. O arquivo não foi alterado; tente de novo quando ele "
                               "terminar")
                    .arg(where, holder.isEmpty() ? QStringLiteral("que não se identificou") : holder)
                    .arg((waitMs + 999) / 1000));
        }
        // A holder keeps the lock for a few milliseconds: waiters that wake at
        // different moments do not all find it taken again.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(20));
    }
    const QByteArray who = holderText();
    saidWho_ =
        ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, who.constData(), size_t(who.size()), 0) == who.size();
}

SettingsLock::~SettingsLock() {
    if (fd_ < 0) return;
    // Emptied while still held: a later waiter never reads a holder that has gone.
    if (saidWho_ && ::ftruncate(fd_, 0) != 0) {
        // Nothing to do: the text says who held it last.
    }
    ::close(fd_);  // closing the only descriptor releases the lock
}

}  // namespace rp
