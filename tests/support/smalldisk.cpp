/*
 * Mounts a tmpfs of a given size on a temporary folder, so that tests can run into a full disk.
 * The constructor does not throw: on failure mounted_ stays unset and why_ holds the reason.
 */
#include "smalldisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace rp::test {

SmallDisk::SmallDisk(int kilobytes) {
    if (!dir_.isValid()) {
        why_ = QStringLiteral("no temporary folder");
        return;
    }
    // 64 gives "size=64k". Mounting needs root's rights, so an ordinary user ends up in the branch
    // below.
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        why_ =
            QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // QTemporaryDir removes the (then empty) mount point afterwards.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
    const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".enche"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    const QByteArray block(4096, 'x');
    // A short write still counts as progress; the loop ends when a whole call fails, as on a full
    // disk.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last partial page too.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
}

}  // namespace rp::test
