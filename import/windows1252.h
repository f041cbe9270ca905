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

    // For the sample and benchmark files we write ourselves: a character the
    // code page lacks becomes '?'.
    static QByteArray encode(const QString& text);
};

}  // namespace rp
