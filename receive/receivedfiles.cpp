/*
 * Decides which listed names belong to a rep, whether the folder can hold them, and how a finished
 * download gets its final name. The name checks are pure string work; the disk is touched only to
 * ask the name limit and to place the file. Callers pair freeName with placeFile in a loop: a name
 * found free may be taken before the file lands, and placeFile then returns false so another is
 * chosen.
 */
#include "receive/receivedfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "data/base/errors.h"

namespace rp::receivedfiles {

bool isRepFile(const QString& name, const QString& expected) {
    return name.left(12) + QStringLiteral(".txt") == expected;
}

QString repOf(const QString& name) {
    // A size of at least twelve guarantees that mid() yields six full characters.
    if (name.size() < 12 || !name.startsWith(QStringLiteral("VENDAS"))) return {};
    return name.mid(6, 6);
}

QString partName(const QString& name) {
    return QStringLiteral(".") + name + QStringLiteral(".part");
}

QString unstorableBecause(const QString& name, const QString& folder) {
    if (name.contains(u':')) return QStringLiteral("contém ':'");
    if (name.contains(u'\\')) return QStringLiteral("contém '\\'");
    if (name.contains(u'/')) return QStringLiteral("contém '/'");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("contém uma quebra de linha ou outro caractere de controle");
    long max = 255;
#ifdef Q_OS_UNIX
    // pathconf gives -1 on error or when there is no limit, and 255 then stands. The limit counts
    // bytes, so the encoded name is measured: with 255, the six bytes added by partName leave 249
    // for the name.
    const long taken = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (taken > 0) max = taken;
#endif
    // The download's temporary name is the longest name it ever has here.
    if (QFile::encodeName(partName(name)).size() > max)
        return QStringLiteral("nome longo demais para o sistema de arquivos desta máquina");
    return {};
}

QString freeName(const QString& name, const std::function<bool(const QString&)>& taken) {
    if (!taken(name)) return name;
    const bool txt = name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    const QString base = txt ? name.chopped(4) : name;
    const QString ext = txt ? name.right(4) : QString();
    // With "A.txt" and "A_2.txt" taken, this returns "A_3.txt". It ends only when taken() returns
    // false.
    for (int n = 2;; ++n) {
        const QString candidate = base + u'_' + QString::number(n) + ext;
        if (!taken(candidate)) return candidate;
    }
}

bool isNameOrFreeName(const QString& candidate, const QString& name) {
    const bool txt = name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    const QString base = txt ? name.chopped(4) : name;
    const QString ext = txt ? name.right(4) : QString();
    // Escaping keeps the dot of ".txt" literal. Any digits pass, so "_1" matches too, though
    // freeName starts at 2.
    const QRegularExpression form(
        QStringLiteral("^%1(_[0-9]+)?%2$")
            .arg(QRegularExpression::escape(base), QRegularExpression::escape(ext)));
    return form.match(candidate).hasMatch();
}

bool placeFile(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int err = 0;
    // link() fails with EEXIST when the target exists, where rename() would silently replace it.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
    } else {
        err = errno;
        // A file system without hard links (a network share, FAT): the
        // receive lock keeps other receives out of the folder, and the import
        // only takes files away, so a name found free stays free.
        if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK) {
            // exists() follows links and is false for a dangling one, hence the second test.
            if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) return false;
            err = ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
        }
        if (err == EEXIST) return false;
        if (err != 0)
            throw Error(QStringLiteral("Não foi possível gravar %1: %2")
                            .arg(to, QString::fromLocal8Bit(std::strerror(err))));
    }
    // The new name is an entry in the directory, so the directory itself is synced.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace rp::receivedfiles
