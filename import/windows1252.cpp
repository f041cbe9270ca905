#include "import/windows1252.h"

#include <array>

#include "data/base/errors.h"

namespace rp {

namespace {

// 0x80-0x9F. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) keep their own value, as the system's converter does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The byte of u among 0x80-0x9F, or -1. An undefined byte is the one whose
// entry is its own value.
int highByte(char16_t u, bool* undefined) {
    for (int i = 0; i < int(kHigh.size()); ++i) {
        if (kHigh[i] == u) {
            *undefined = u == 0x80 + i;
            return 0x80 + i;
        }
    }
    return -1;
}

}  // namespace

QChar Windows1252::toUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return QChar(kHigh[byte - 0x80]);
    return QChar(char16_t(byte));
}

QString Windows1252::decode(const char* data, qsizetype size) {
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    // Every line of every sales file goes through here: a plain loop the
    // compiler can widen, with the 32 bytes that differ from Latin-1 looked up.
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(data[i]);
        out[i] = (byte & 0xE0) == 0x80 ? kHigh[byte - 0x80] : char16_t(byte);
    }
    return text;
}

QByteArray Windows1252::encode(const QString& text, Mode mode) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        bool undefined = false;
        const int b = highByte(u, &undefined);
        if (mode == Mode::Strict && (b < 0 || undefined))
            throw Error(
                QStringLiteral("O caractere '%1' não existe na página de código Windows-1252").arg(c));
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

}  // namespace rp
