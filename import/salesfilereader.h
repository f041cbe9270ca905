#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace rp {

// One line of a sales file: its position (from 0), its record type (the first
// three characters, fewer on a shorter line) and its record body (the rest,
// at most 1000 characters).
struct SalesLine {
    int index = -1;
    QString type;
    QString body;
};

// Reads a sales file line by line without holding it in memory. A line ends
// at LF or CR LF; a line break at the very end adds no line, an empty line
// elsewhere is a line of empty type. Bytes past the record body are skipped
// as they are read, so a huge line costs no more than a normal one.
class SalesFileReader {
public:
    static constexpr int kTypeLength = 3;
    static constexpr int kBodyLength = 1000;

    // Throws rp::Error when the file cannot be opened or is not a regular
    // file (a device, a pipe, a directory), a link being followed.
    explicit SalesFileReader(const QString& path);

    // False once every line was given; throws rp::Error on a read error.
    bool next(SalesLine& line);

    // Only the lines of one record type (three ASCII characters) are given;
    // the others are counted but not decoded. Empty: every line.
    void setOnly(const QByteArray& type) { only_ = type; }
    // Back to the first line, to read the same open file again.
    void rewind();

    // The file is UTF-8 rather than the Windows-1252 of the contract: well
    // formed and holding characters beyond ASCII. Its lines are then decoded
    // as UTF-8 (a byte-order mark at the start is skipped). Known once the
    // reader is built.
    bool isUtf8() const { return utf8_; }
    // Whether the file's last line ended without a line break (once read to
    // its end): a file cut short on its way here ends so.
    bool lastLineUnended() const { return lastLineUnended_; }
    // The SHA-256 of the file's bytes (lower-case hex), taken as it was read
    // once to tell its encoding: the digest of exactly what is imported.
    const QString& sha256() const { return sha256_; }

    // Bytes of the file consumed so far, and its size (progress displays).
    qint64 position() const { return file_.pos() - (buffer_.size() - pos_); }
    qint64 size() const { return file_.size(); }

    // The split alone, for a line already decoded.
    static SalesLine split(const QString& line, int index = -1);

private:
    void detectUtf8();
    bool fill();
    bool nextLine();  // the next line's kept bytes into kept_

    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    int index_ = 0;
    QByteArray kept_;
    bool utf8_ = false;
    bool lastLineUnended_ = false;
    QString sha256_;
    qint64 start_ = 0;  // where the first line begins (after a byte-order mark)
    QByteArray only_;
};

}  // namespace rp
