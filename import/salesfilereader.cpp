#include "import/salesfilereader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/base/errors.h"
#include "data/base/filedigest.h"
#include "import/windows1252.h"

namespace rp {

namespace {
constexpr qsizetype kChunk = 64 * 1024;
constexpr qsizetype kLineKept = SalesFileReader::kTypeLength + SalesFileReader::kBodyLength;
// A UTF-8 character takes up to four bytes.
constexpr qsizetype kUtf8LineKept = 4 * kLineKept;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Follows bytes through the well-formed UTF-8 sequences (no overlong forms,
// no surrogates, nothing above U+10FFFF), a sequence may straddle chunks.
class Utf8Check {
public:
    void feed(const char* data, qsizetype size) {
        for (qsizetype i = 0; i < size && !bad_; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            if (need_ == 0) {
                if (b < 0x80) continue;
                multiByte_ = true;
                lower_ = 0x80;
                upper_ = 0xBF;
                if (b >= 0xC2 && b <= 0xDF) {
                    need_ = 1;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    need_ = 2;
                    if (b == 0xE0) lower_ = 0xA0;
                    if (b == 0xED) upper_ = 0x9F;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    need_ = 3;
                    if (b == 0xF0) lower_ = 0x90;
                    if (b == 0xF4) upper_ = 0x8F;
                } else {
                    bad_ = true;
                }
            } else if (b < lower_ || b > upper_) {
                bad_ = true;
            } else {
                lower_ = 0x80;
                upper_ = 0xBF;
                --need_;
            }
        }
    }
    bool failed() const { return bad_; }
    // Well formed to the end, and at least one character beyond ASCII.
    bool isUtf8() const { return !bad_ && need_ == 0 && multiByte_; }

private:
    int need_ = 0;  // continuation bytes still due
    unsigned char lower_ = 0x80;
    unsigned char upper_ = 0xBF;
    bool multiByte_ = false;
    bool bad_ = false;
};

// Well-formed UTF-8 (checked beforehand), one QChar per character so that
// positions keep counting characters: one beyond U+FFFF, which would take
// two, becomes '?', as for a character Windows-1252 cannot hold. Stops at a
// sequence cut by the end of the bytes kept.
QString decodeUtf8(const char* data, qsizetype size) {
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const auto b = static_cast<unsigned char>(data[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + length > size) break;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(data[i + k]) & 0x3F);
        text.append(c > 0xFFFF ? QChar(u'?') : QChar(char16_t(c)));
        i += length;
    }
    return text;
}
}  // namespace

SalesFileReader::SalesFileReader(const QString& path) : file_(path) {
    // Opened without blocking and looked at before a byte is read: whatever
    // the listing saw, a pipe put in the file's place would hang the open,
    // and a device would be read without end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Error(QStringLiteral("O arquivo \"%1\" não é um arquivo comum").arg(path));
    }
    if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(
            QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(path, file_.errorString()));
    }
    detectUtf8();
    kept_.reserve((utf8_ ? kUtf8LineKept : kLineKept) + 1);
}

void SalesFileReader::detectUtf8() {
    // Sales files are Windows-1252, yet some devices write UTF-8, and read
    // byte by byte an "ã" becomes "Ã£": every later field of the line moves
    // one position and lands in the wrong column. Such a file is read as the
    // UTF-8 it is rather than refused: its fields then fall where the device
    // put them (positions count characters), and the rep's orders are not
    // held back until someone converts the file by hand. The test is
    // whole-file and strict: well-formed UTF-8 with at least one multi-byte
    // character. Portuguese text in Windows-1252 does not pass it in practice
    // (an accented letter is a byte of 0xC0 or above, which UTF-8 requires to
    // be followed by bytes 0x80 to 0xBF, never by a plain letter), and a pure
    // ASCII file reads the same either way, so both stay as they were.
    Utf8Check check;
    Sha256 digest;
    QByteArray head;
    for (;;) {
        const QByteArray chunk = file_.read(kChunk);
        if (chunk.isEmpty()) {
            if (file_.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("Erro ao ler o arquivo \"%1\": %2")
                                .arg(file_.fileName(), file_.errorString()));
            break;
        }
        if (head.isEmpty()) head = chunk.left(3);
        if (!check.failed()) check.feed(chunk.constData(), chunk.size());
        digest.add(chunk.constData(), chunk.size());
    }
    utf8_ = check.isUtf8();
    sha256_ = digest.hex();
    // The byte-order mark some editors put first is no part of the first line.
    start_ = utf8_ && head == kUtf8Bom ? 3 : 0;
    if (!file_.seek(start_))
        throw Error(
            QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(file_.fileName(), file_.errorString()));
}

bool SalesFileReader::fill() {
    buffer_ = file_.read(kChunk);
    pos_ = 0;
    if (buffer_.isEmpty() && file_.error() != QFileDevice::NoError)
        throw Error(
            QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(file_.fileName(), file_.errorString()));
    return !buffer_.isEmpty();
}

void SalesFileReader::rewind() {
    if (!file_.seek(start_))
        throw Error(
            QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(file_.fileName(), file_.errorString()));
    buffer_.clear();
    pos_ = 0;
    index_ = 0;
}

bool SalesFileReader::next(SalesLine& line) {
    for (;;) {
        if (!nextLine()) return false;
        // A type of plain ASCII letters decodes to itself in either encoding,
        // so the bytes tell whether the line is one of those asked for.
        if (only_.isEmpty() || (kept_.size() >= only_.size() && kept_.startsWith(only_))) break;
        ++index_;
    }
    if (utf8_) {
        line = split(decodeUtf8(kept_.constData(), kept_.size()), index_++);
        return true;
    }
    line.index = index_++;
    const qsizetype typeLength = qMin<qsizetype>(kept_.size(), kTypeLength);
    line.type = Windows1252::decode(kept_.constData(), typeLength);
    line.body = Windows1252::decode(kept_.constData() + typeLength, kept_.size() - typeLength);
    return true;
}

bool SalesFileReader::nextLine() {
    kept_.clear();
    const qsizetype keep = utf8_ ? kUtf8LineKept : kLineKept;
    qsizetype total = 0;  // the whole line's length, beyond what we keep
    char last = 0;
    bool ended = false;  // by a line break, not by the end of the file
    for (;;) {
        if (pos_ >= buffer_.size() && !fill()) break;
        const char* start = buffer_.constData() + pos_;
        const qsizetype available = buffer_.size() - pos_;
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', size_t(available)));
        const qsizetype n = lf ? lf - start : available;
        if (n > 0) {
            // One byte more than the line keeps, so a CR right after a full
            // line is still seen as part of the CR LF pair.
            const qsizetype room = keep + 1 - kept_.size();
            if (room > 0) kept_.append(start, qMin(n, room));
            last = start[n - 1];
            total += n;
        }
        pos_ += n;
        if (lf) {
            ++pos_;
            ended = true;
            break;
        }
    }
    if (!ended && total == 0) return false;  // nothing after the last line break
    if (!ended) lastLineUnended_ = true;
    qsizetype length = total;
    if (ended && total > 0 && last == '\r') --length;
    kept_.truncate(qMin(length, keep));
    return true;
}

SalesLine SalesFileReader::split(const QString& text, int index) {
    SalesLine line;
    line.index = index;
    line.type = text.left(kTypeLength);
    line.body = text.mid(kTypeLength, kBodyLength);
    if (line.body.isNull()) line.body = QLatin1String("");
    return line;
}

}  // namespace rp
