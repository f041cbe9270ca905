#include "data/base/replacingfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace rp {

namespace {

QString lastSystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

ReplacingFile::ReplacingFile(QString path) : path_(std::move(path)) {
    // A link keeps pointing where it did: the file it names is the one replaced.
    const QFileInfo info(path_);
    if (info.isSymLink() && info.exists()) path_ = info.canonicalFilePath();
}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::fail(const QString& what) {
    if (!failed_) setErrorString(what);
    failed_ = true;
    return false;
}

void ReplacingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty()) ::unlink(QFile::encodeName(temp_).constData());
    temp_.clear();
    if (isOpen()) QIODevice::close();
}

bool ReplacingFile::open() {
    discard();
    failed_ = false;
    QByteArray name = QFile::encodeName(path_ + QStringLiteral(".XXXXXX"));
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) return fail(lastSystemError());
    temp_ = QFile::decodeName(name);

    // The replacement keeps the old file's mode and owner; a new file gets the usual mode.
    struct stat old {};
    if (::stat(QFile::encodeName(path_).constData(), &old) == 0) {
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; anyone else keeps it as their own.
        }
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 ReplacingFile::readData(char*, qint64) {
    return -1;
}

qint64 ReplacingFile::writeData(const char* data, qint64 size) {
    if (failed_ || fd_ < 0) return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(lastSystemError());
            return -1;
        }
        done += n;
    }
    return done;
}

bool ReplacingFile::commit() {
    if (fd_ < 0) return fail(errorString().isEmpty() ? QStringLiteral("arquivo não aberto") : errorString());
    if (failed_) {
        discard();
        return false;
    }
    // On disk before the rename, or a crash could leave the new name on an empty file.
    if (::fsync(fd_) != 0) {
        fail(lastSystemError());
        discard();
        return false;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail(lastSystemError());
        discard();
        return false;
    }
    if (::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(path_).constData()) != 0) {
        fail(lastSystemError());
        discard();
        return false;
    }
    temp_.clear();
    QIODevice::close();
    return true;
}

}  // namespace rp
