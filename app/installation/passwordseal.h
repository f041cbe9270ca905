#pragma once

#include <QByteArray>
#include <QString>

namespace rp {

// The FTP password at rest: libsodium secretbox (XSalsa20-Poly1305) with a
// random nonce per write; what the settings file holds is base64 of
// nonce + cipher text. The key lives in its own file, readable by its owner
// only, so a copy of the settings file alone reveals nothing.
class PasswordSeal {
public:
    explicit PasswordSeal(QString keyPath);

    const QString& keyPath() const { return keyPath_; }

    // Creates the key file (mode 0600) on first use. Throws rp::Error.
    QString encrypt(const QString& plain) const;
    // Throws rp::Error when the key is missing or the text was not sealed with it.
    QString decrypt(const QString& sealed) const;

private:
    QByteArray loadKey(bool create) const;
    QString keyPath_;
};

}  // namespace rp
