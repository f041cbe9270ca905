#include "import/salesfilereader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/errors.h"
#include "import/windows1252.h"

namespace rp {

namespace {
constexpr qsizetype kChunk = 64 * 1024;
constexpr qsizetype kLineKept = SalesFileReader::kTypeLength + SalesFileReader::kBodyLength;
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
    kept_.reserve(kLineKept + 1);
}

bool SalesFileReader::fill() {
    buffer_ = file_.read(kChunk);
    pos_ = 0;
    if (buffer_.isEmpty() && file_.error() != QFileDevice::NoError)
        throw Error(
            QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(file_.fileName(), file_.errorString()));
    return !buffer_.isEmpty();
}

bool SalesFileReader::next(SalesLine& line) {
    kept_.clear();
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
            const qsizetype room = kLineKept + 1 - kept_.size();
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
    qsizetype length = total;
    if (ended && total > 0 && last == '\r') --length;
    kept_.truncate(qMin(length, kLineKept));

    line.index = index_++;
    const qsizetype typeLength = qMin<qsizetype>(kept_.size(), kTypeLength);
    line.type = Windows1252::decode(kept_.constData(), typeLength);
    line.body = Windows1252::decode(kept_.constData() + typeLength, kept_.size() - typeLength);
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
