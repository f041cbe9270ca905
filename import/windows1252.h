#pragma once

#include <QByteArray>
#include <QString>

namespace rp {

// The character set of the sales files. Bytes 0x80-0x9F are not Latin-1 there
// (0x80 is the euro sign, 0x93/0x94 the curly quotes), so Qt's Latin-1 codec
// would give control characters; we map them by the code page's own table.
class Windows1252 {
public:
    static QChar toUnicode(unsigned char byte);
    static QString decode(const char* data, qsizetype size);
    static QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

    enum class Mode {
        // Gives back the bytes decode() read, the five undefined ones
        // included; any other character the code page lacks becomes '?'.
        RoundTrip,
        // Only the code page's own characters: a file we write must read back
        // as the text we meant, so anything else (the five undefined bytes'
        // control characters included) throws rp::Error.
        Strict,
    };
    static QByteArray encode(const QString& text, Mode mode = Mode::RoundTrip);
};

}  // namespace rp
