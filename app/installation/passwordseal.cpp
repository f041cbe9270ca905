/*
 * Seals a password into Base64 text and opens it again with libsodium's secretbox, under a random
 * key kept in a file of its own. Both directions get the key through loadKey(), which initialises
 * the library first. Sealing creates a missing key file; opening refuses to, since a new key could
 * not open text sealed under an earlier one. The sealed bytes are the nonce, then the
 * authentication tag and the ciphertext.
 */
#include "app/installation/passwordseal.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "data/base/errors.h"

namespace rp {

namespace {

void ensureSodium() {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure and repeated calls do no harm.
    if (sodium_init() < 0) throw Error(QStringLiteral("Biblioteca de criptografia indisponível"));
}

// Wipes the key from memory when it goes out of scope.
struct KeyBytes {
    QByteArray bytes;
    ~KeyBytes() {
        if (!bytes.isEmpty()) sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

QByteArray readKeyFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Arquivo de chave da senha ilegível: %1").arg(path));
    QByteArray key = f.readAll();
    // secretbox takes no key length and reads exactly 32 bytes, so a shorter key would be read
    // past its end.
    if (key.size() != crypto_secretbox_KEYBYTES)
        throw Error(QStringLiteral("Arquivo de chave da senha inválido: %1").arg(path));
    return key;
}

// O_EXCL so two programs creating the key at once never overwrite each
// other's key; the mode is set at creation, so the key is never readable by others.
bool createKeyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // Another program created the file first. That is no error: loadKey() ignores the result
        // and reads the key found there.
        if (errno == EEXIST) return false;
        throw Error(QStringLiteral("Não foi possível criar o arquivo de chave da senha: %1").arg(path));
    }
    KeyBytes key;
    key.bytes.resize(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.bytes.data()));
    ssize_t written = 0;
    // write() may take fewer bytes than asked, so each round goes on from what is already written.
    while (written < key.bytes.size()) {
        const ssize_t n =
            ::write(fd, key.bytes.constData() + written, static_cast<size_t>(key.bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        written += n;
    }
    const bool ok = written == key.bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    // A partial key file left behind would block every later creation through O_EXCL, and
    // readKeyFile() would reject its size.
    if (!ok) {
        ::unlink(native.constData());
        throw Error(QStringLiteral("Não foi possível gravar o arquivo de chave da senha: %1").arg(path));
    }
    return true;
}

}  // namespace

PasswordSeal::PasswordSeal(QString keyPath) : keyPath_(std::move(keyPath)) {}

QByteArray PasswordSeal::loadKey(bool create) const {
    ensureSodium();
    if (create && !QFile::exists(keyPath_)) createKeyFile(keyPath_);
    if (!QFile::exists(keyPath_))
        throw Error(QStringLiteral("A senha gravada não pode ser lida: falta o arquivo de chave %1. "
                                   "Grave a senha de novo")
                        .arg(keyPath_));
    return readKeyFile(keyPath_);
}

QString PasswordSeal::encrypt(const QString& plain) const {
    KeyBytes key{loadKey(true)};
    QByteArray message = plain.toUtf8();
    // 24 bytes of nonce, 16 of tag, then the text: a 5-byte password gives 45 bytes, or 60 Base64
    // characters.
    QByteArray sealed(
        static_cast<int>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(),
        Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A nonce must not repeat under the same key. It is stored unencrypted in front because
    // decrypt() needs it.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.bytes.constData()));
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return QString::fromLatin1(sealed.toBase64());
}

QString PasswordSeal::decrypt(const QString& sealedText) const {
    const QByteArray sealed = QByteArray::fromBase64(sealedText.toLatin1());
    const int minimum = static_cast<int>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Exactly 40 bytes is a sealed empty password; anything less would make the size of the plain
    // text below negative.
    if (sealed.size() < minimum)
        throw Error(QStringLiteral("A senha gravada está corrompida. Grave a senha de novo"));
    KeyBytes key{loadKey(false)};
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - minimum, Qt::Uninitialized);
    // The tag is checked before anything is decrypted, so a different key and altered text both
    // end here.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char*>(key.bytes.constData())) != 0)
        throw Error(
            QStringLiteral("A senha gravada não confere com o arquivo de chave %1. Grave a senha de novo")
                .arg(keyPath_));
    QString text = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return text;
}

}  // namespace rp
