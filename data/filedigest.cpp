/*
 * Reads the file through the hash in chunks; an empty file still gives 64 digits, unlike a
 * failure.
 */
#include "data/filedigest.h"

#include <QCryptographicHash>
#include <QFile>

namespace rp {

QString sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace rp
