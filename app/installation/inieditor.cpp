#include "app/installation/inieditor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <cerrno>
#include <cstring>

#include "app/installation/settingslock.h"
#include "data/base/replacingfile.h"

namespace rp {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray& b) {
    qsizetype from = 0;
    qsizetype to = b.size();
    while (from < to && isBlank(b.at(from))) ++from;
    while (to > from && isBlank(b.at(to - 1))) --to;
    return b.mid(from, to - from);
}

// One line as the file holds it: [start, end) is its text, [end, next) its line break.
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

QVector<Line> splitLines(const QByteArray& text) {
    QVector<Line> lines;
    qsizetype i = 0;
    while (i < text.size()) {
        Line line;
        line.start = i;
        while (i < text.size() && text.at(i) != '\n' && text.at(i) != '\r') ++i;
        line.end = i;
        if (i < text.size() && text.at(i) == '\r') ++i;
        if (i < text.size() && text.at(i) == '\n' && (i == line.end || text.at(i - 1) == '\r')) ++i;
        line.next = i;
        lines.append(line);
    }
    return lines;
}

// A key line ending in an odd number of backslashes goes on in the next line.
bool continues(const QByteArray& content) {
    qsizetype n = 0;
    for (qsizetype i = content.size() - 1; i >= 0 && content.at(i) == '\\'; --i) ++n;
    return n % 2 == 1;
}

enum class Kind { Blank, Comment, Section, Key };

// A line as QSettings sees it, possibly spanning several lines of the file.
struct Entry {
    Kind kind = Kind::Blank;
    int firstLine = 0;  // index into the file's lines
    int lastLine = 0;
    QByteArray name;  // section or key, trimmed
};

QString shown(const QByteArray& line) {
    return QString::fromUtf8(line);
}

QString refusal(const QString& path, int lineNumber, const QByteArray& line) {
    return QStringLiteral(
               "Não foi possível gravar o arquivo de configuração %1: a linha %2 (\"%3\") não pode ser lida. "
               "Corrija ou apague essa linha e tente de novo; o arquivo não foi alterado.")
        .arg(QDir::toNativeSeparators(path))
        .arg(lineNumber)
        .arg(shown(line));
}

QVector<Entry> parse(const QByteArray& text, const QVector<Line>& lines, const QString& path) {
    QVector<Entry> entries;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray content = text.mid(lines[i].start, lines[i].end - lines[i].start);
        const QByteArray t = trimmed(content);
        Entry e;
        e.firstLine = e.lastLine = i;
        if (t.isEmpty()) {
            e.kind = Kind::Blank;
        } else if (t.startsWith(';') || t.startsWith('#')) {
            e.kind = Kind::Comment;
        } else if (t.startsWith('[')) {
            const qsizetype close = t.indexOf(']');
            if (close < 0) throw SettingsFileError(refusal(path, i + 1, content));
            e.kind = Kind::Section;
            e.name = trimmed(t.mid(1, close - 1));
        } else {
            const qsizetype eq = t.indexOf('=');
            if (eq <= 0 || trimmed(t.left(eq)).isEmpty())
                throw SettingsFileError(refusal(path, i + 1, content));
            e.kind = Kind::Key;
            e.name = trimmed(t.left(eq));
            QByteArray last = content;
            while (continues(last) && e.lastLine + 1 < lines.size()) {
                ++e.lastLine;
                const Line& l = lines[e.lastLine];
                last = text.mid(l.start, l.end - l.start);
            }
        }
        i = e.lastLine;
        entries.append(e);
    }
    return entries;
}

}  // namespace

IniEditor::IniEditor(QString path) : path_(std::move(path)) {}

QByteArray IniEditor::encodeValue(const QString& valueGiven) {
    // A leading '@' marks a typed value (@Variant, @ByteArray) to QSettings; "@@" is a plain '@'.
    const QString value =
        valueGiven.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + valueGiven : valueGiven;
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;  // after "\xN" a hex digit would be read as part of it
    for (qsizetype i = 0; i < value.size();) {
        const char16_t ch = value.at(i).unicode();
        if (ch >= 0x80) {
            // Everything outside ASCII is plain text to QSettings: UTF-8, surrogate pairs kept together.
            qsizetype j = i;
            while (j < value.size() && value.at(j).unicode() >= 0x80) ++j;
            out += value.mid(i, j - i).toUtf8();
            escapeNextIfHex = false;
            i = j;
            continue;
        }
        ++i;
        if (ch == u';' || ch == u',' || ch == u'=' || ch == u'#') needsQuotes = true;
        const bool hexDigit =
            (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (escapeNextIfHex && hexDigit) {
            out += "\\x";
            out += hex[ch >> 4];
            out += hex[ch & 0xf];
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
            case u'\a':
                out += "\\a";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\v':
                out += "\\v";
                break;
            case u'"':
            case u'\\':
                out += '\\';
                out += char(ch);
                break;
            default:
                if (ch < 0x20 || ch == 0x7f) {
                    out += "\\x";
                    out += hex[ch >> 4];
                    out += hex[ch & 0xf];
                    escapeNextIfHex = true;
                } else {
                    out += char(ch);
                }
        }
    }
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' ')) out = '"' + out + '"';
    return out;
}

QByteArray IniEditor::edited(const QByteArray& text, const QString& section, const QString& key,
                             const QString& value, const QString& pathForMessages) {
    // A file saved by a Windows editor starts with a byte-order mark; QSettings
    // reads past it, and it stays where it was.
    static const QByteArray bom("\xEF\xBB\xBF");
    if (text.startsWith(bom)) return bom + edited(text.mid(bom.size()), section, key, value, pathForMessages);
    const QVector<Line> lines = splitLines(text);
    const QVector<Entry> entries = parse(text, lines, pathForMessages);
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();

    // The line break the file already uses, for any line written anew.
    QByteArray eol = "\n";
    if (!lines.isEmpty() && lines.first().next - lines.first().end == 2) eol = "\r\n";

    const Entry* target = nullptr;      // the key's last line in the section
    const Entry* sectionEnd = nullptr;  // the last header or key line of the last such section
    bool inSection = false;
    for (const Entry& e : entries) {
        if (e.kind == Kind::Section) {
            inSection = e.name == sectionName;
            if (inSection) sectionEnd = &e;
        } else if (e.kind == Kind::Key && inSection) {
            sectionEnd = &e;
            if (e.name == keyName) target = &e;
        }
    }

    const QByteArray encoded = encodeValue(value);
    if (target) {
        // Everything left of the value stays as written, the spacing around '=' included.
        const Line& first = lines[target->firstLine];
        const Line& last = lines[target->lastLine];
        qsizetype from = text.indexOf('=', first.start) + 1;
        while (from < first.end && isBlank(text.at(from))) ++from;
        return text.left(from) + encoded + text.mid(last.end);
    }
    const QByteArray newLine = keyName + '=' + encoded;
    if (sectionEnd) {
        const Line& after = lines[sectionEnd->lastLine];
        const bool hasBreak = after.next > after.end;
        return text.left(after.next) + (hasBreak ? QByteArray() : eol) + newLine + eol + text.mid(after.next);
    }
    QByteArray result = text;
    if (!result.isEmpty() && !result.endsWith('\n') && !result.endsWith('\r')) result += eol;
    if (!result.isEmpty()) result += eol;
    return result + '[' + sectionName + ']' + eol + newLine + eol;
}

void IniEditor::set(const QString& section, const QString& key, const QString& value) {
    const QString where = QDir::toNativeSeparators(path_);
    refuseReadOnly();
    // From the read to the rename: another change of this file in between
    // would be lost under ours.
    const SettingsLock lock(path_);
    QFile in(path_);
    if (!in.open(QIODevice::ReadOnly))
        throw SettingsFileError(
            QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2. Verifique se ele existe e "
                           "se este usuário pode lê-lo.")
                .arg(where, in.errorString()));
    const QByteArray before = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw SettingsFileError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                                    .arg(where, in.errorString()));
    in.close();

    const QByteArray after = edited(before, section, key, value, path_);
    if (after == before) return;

    // Written aside in the same folder and renamed over the file: a full disk
    // or a crash half-way leaves the old file whole.
    ReplacingFile out(path_);
    const auto failed = [&where](const QString& reason) {
        return SettingsFileError(
            QStringLiteral("Não foi possível gravar o arquivo de configuração %1. O arquivo "
                           "não foi alterado; verifique o espaço livre em disco e as "
                           "permissões da pasta e tente de novo (%2)")
                .arg(where, reason));
    };
    const QDateTime replaced = QFileInfo(path_).lastModified();
    if (!out.open()) throw failed(out.errorString());
    if (out.write(after) != after.size() || !out.commit()) throw failed(out.errorString());

    // QSettings keeps what it read of a file and reads it again only when its
    // size or modification time changed. Changes within one tick of the file
    // system's clock share a time, so a text of a size the file had a moment
    // ago would look unchanged, and a later read in any process that saw that
    // moment would get the old values: every change moves the time forward.
    if (QFileInfo(path_).lastModified() <= replaced) {
        const qint64 ms = replaced.toMSecsSinceEpoch() + 1;
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path_).constData(), times, 0);
    }
}

void IniEditor::refuseReadOnly() const {
    // Replacing the file by a rename needs only the folder: a file made
    // read-only on purpose would be rewritten anyway, by anyone who may write
    // the folder, root included.
    struct stat st {};
    const QByteArray native = QFile::encodeName(path_);
    if (::stat(native.constData(), &st) != 0) return;  // the read below says why
    const QString where = QDir::toNativeSeparators(path_);
    if (!(st.st_mode & S_IWUSR))
        throw SettingsFileError(
            QStringLiteral(
                "O arquivo de configuração %1 está marcado como somente leitura e não foi alterado. "
                "Para alterá-lo, permita a gravação pelo seu dono (chmod u+w %1) e tente de novo")
                .arg(where));
    if (::access(native.constData(), W_OK) != 0)
        throw SettingsFileError(
            QStringLiteral(
                "O arquivo de configuração %1 não pode ser gravado por este usuário (%2) e não foi "
                "alterado. Altere-o como o usuário dono dele")
                .arg(where, QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace rp
