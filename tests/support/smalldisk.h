#pragma once

#include <QString>
#include <QTemporaryDir>

namespace rp::test {

// A small tmpfs of its own, to see what the program does when the disk fills
// up. Mounting needs root (or the right capability); where it is not allowed,
// mounted() is false and the test skips.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes = 256);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }  // why it is not mounted
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Takes every free block, so the next write that needs one fails with ENOSPC.
    void fill();

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_;
};

}  // namespace rp::test
