/*
 * Computes SHA-256 digests through OpenSSL; sha256OfFile() reads a file in pieces, feeds them to
 * Sha256 and returns the hex text.
 */
#include "data/base/filedigest.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QFile>
#include <stdexcept>

namespace rp {

struct Sha256::Impl {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : d_(std::make_unique<Impl>()) {
    d_->ctx = EVP_MD_CTX_new();
    if (!d_->ctx || EVP_DigestInit_ex(d_->ctx, EVP_sha256(), nullptr) != 1) {
        // A constructor that throws gets no destructor call, so the context is freed here; freeing
        // null does nothing.
        EVP_MD_CTX_free(d_->ctx);
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(d_->ctx);
}

void Sha256::add(const char* data, qsizetype size) {
    if (size > 0) EVP_DigestUpdate(d_->ctx, data, size_t(size));
}

QString Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(d_->ctx, digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    Sha256 hash;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // Negative is a read error and 0 the end of the file; a digest of a partly read file is
        // not returned.
        if (n < 0) return {};
        if (n == 0) break;
        hash.add(chunk.constData(), n);
    }
    return hash.hex();
}

}  // namespace rp
