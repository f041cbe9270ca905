#pragma once

#include <QString>
#include <memory>

namespace rp {

// SHA-256 fed piece by piece (OpenSSL's, which uses the processor's SHA
// instructions where it has them: several times faster than a portable one on
// the files a rep sends).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qsizetype size);
    // Lower-case hex of everything added; the digest ends there.
    QString hex();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The SHA-256 of a file's bytes in lower-case hex, as the run journal records
// received and imported files; empty when the file cannot be read.
QString sha256OfFile(const QString& path);

}  // namespace rp
