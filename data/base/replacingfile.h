#pragma once

#include <QIODevice>
#include <QString>

namespace rp {

// A file written under a temporary name in its own folder and renamed over
// its real name only once every byte has been written, flushed to disk and
// closed without error: a full disk or a crash half-way leaves the file that
// was there (or none), never a part of one.
//
// QSaveFile promises the same, but the Qt we build on loses a failed write
// from its buffer and renames the truncated file into place; this device
// writes straight to the file and remembers the first failure.
class ReplacingFile : public QIODevice {
public:
    explicit ReplacingFile(QString path);
    ~ReplacingFile() override;  // an uncommitted temporary file is removed

    // Creates the temporary file beside the target. False with errorString() when it cannot.
    bool open();
    // Syncs, closes and renames into place; false with errorString() when any
    // step, or any earlier write, failed. The target is then as it was.
    bool commit();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    // QIODevice's open(OpenMode) is not for this device: only open() above makes the temporary file.
    using QIODevice::open;
    bool fail(const QString& what);
    void discard();

    QString path_;
    QString temp_;
    int fd_ = -1;
    bool failed_ = false;
};

}  // namespace rp
