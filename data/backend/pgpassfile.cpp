/*
 * Explains a login that failed for want of a password, by following the steps libpq takes with its
 * password file. missingPasswordHint() asks the failed connection for the file's path and for its
 * host, port, database and user, then tests the file from the outside in: existence, kind,
 * permissions, readability and finally its lines. The first obstacle becomes the reason in the
 * message, which ends with the line to add, built by linePrefix(). The connection must still be
 * open as a handle, not yet finished.
 */
#include "data/backend/pgpassfile.h"

#include <libpq-fe.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstring>

namespace rp::pgpassfile {

namespace {

// Backslashes go first; the other way round, the ones added before colons would be doubled too.
// The text a:b\c becomes a\:b\\c.
QString field(QString text) {
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

// The first four fields of a line, unescaped; fewer when the line has fewer.
QStringList fieldsOf(const QString& line) {
    QStringList fields;
    QString current;
    for (qsizetype i = 0; i < line.size() && fields.size() < 4; ++i) {
        const QChar c = line.at(i);
        // The character after a backslash is taken literally, so an escaped colon does not end the
        // field. A backslash at the very end of the line stands for itself.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += line.at(++i);
        } else if (c == QLatin1Char(':')) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // A field counts only once its colon is met: "a:b" gives just "a". The loop stops at the
    // fourth colon, so the password after it is never put into a field.
    return fields;
}

bool matches(const QString& written, const QString& value) {
    return written == QLatin1String("*") || written == value;
}

QString passFileOf(PGconn* conn) {
    QString path;
    // libpq allocates this array and ends it with an entry whose keyword is null; the path is
    // copied out before the array is freed.
    PQconninfoOption* options = PQconninfo(conn);
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (std::strcmp(o->keyword, "passfile") == 0 && o->val) path = QFile::decodeName(o->val);
    PQconninfoFree(options);
    return path;
}

}  // namespace

QString linePrefix(const QString& host, const QString& port, const QString& database, const QString& user) {
    return field(host) + QLatin1Char(':') + field(port) + QLatin1Char(':') + field(database) +
           QLatin1Char(':') + field(user) + QLatin1Char(':');
}

QString missingPasswordHint(pg_conn* conn) {
    // True only when the server asked for a password and none was available, so a wrong password
    // gives no hint.
    if (!conn || !PQconnectionNeedsPassword(conn)) return {};
    const QString path = passFileOf(conn);
    if (path.isEmpty()) return {};
    // A socket folder is "localhost" to the password file.
    QString host = QString::fromUtf8(PQhost(conn));
    if (host.isEmpty() || host.startsWith(QLatin1Char('/'))) host = QStringLiteral("localhost");
    const QString port = QString::fromUtf8(PQport(conn));
    const QString database = QString::fromUtf8(PQdb(conn));
    const QString user = QString::fromUtf8(PQuser(conn));
    const QString shownPath = QDir::toNativeSeparators(path);

    QString why;
    struct stat st {};
    QFile file(path);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        why = QStringLiteral("o arquivo não existe");
    } else if (!S_ISREG(st.st_mode)) {
        // Any permission bit for group or others is enough for libpq to ignore the file: mode 0640
        // stops here, 0600 goes on.
        why = QStringLiteral("não é um arquivo comum");
    } else if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        why = QStringLiteral("outros usuários podem lê-lo, e por isso o PostgreSQL não o usa");
    } else if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("este usuário não pode lê-lo");
    } else {
        QString otherHost;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QStringList f = fieldsOf(line);
            // Looks for a near miss, a line that fits in everything but the host, such as one
            // written for "localhost" when the URI gives an address. With several, the last is the
            // one named.
            if (f.size() == 4 && !matches(f[0], host) && matches(f[1], port) && matches(f[2], database) &&
                matches(f[3], user))
                otherHost = f[0];
        }
        why = otherHost.isEmpty()
                  ? QStringLiteral("nenhuma linha dele vale para este endereço")
                  : QStringLiteral(
                        "a linha dele é para o servidor \"%1\", e o endereço diz \"%2\": o servidor "
                        "deve ser escrito nela como no endereço")
                        .arg(otherHost, host);
    }
    // One arg() call with all the texts fills the places in a single pass, so a "%1" inside a path
    // or a name is not replaced in turn.
    return QStringLiteral(
               "O servidor pediu a senha do usuário %1 e ela não foi encontrada no arquivo de senhas do "
               "PostgreSQL %2 (%3). Grave nesse arquivo a linha %4 seguida da senha, com o servidor escrito "
               "como "
               "no endereço, e deixe-o só para o seu dono (chmod 600 %2)")
        .arg(user, shownPath, why, linePrefix(host, port, database, user));
}

}  // namespace rp::pgpassfile
