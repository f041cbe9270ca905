/*
 * Keeps the settings file's path for the process and builds, with shell quoting, the commands that
 * hints suggest.
 */
#include "data/base/invocation.h"

#include <QFileInfo>
#include <algorithm>

namespace rp::invocation {

namespace {

QString& configFile() {
    static QString path;
    return path;
}

bool plain(QChar c) {
    return c.isLetterOrNumber() || QStringLiteral("_-./+,:=@%").contains(c);
}

}  // namespace

void setConfigFile(const QString& path) {
    configFile() = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString command(const QString& words) {
    QString text = QStringLiteral("receber-pedidos");
    if (!configFile().isEmpty()) text += QStringLiteral(" --config ") + shellWord(configFile());
    return text + QLatin1Char(' ') + words;
}

QString shellWord(const QString& text) {
    // An empty text needs quotes too, or the shell would drop the word.
    if (!text.isEmpty() && std::all_of(text.cbegin(), text.cend(), plain)) return text;
    QString quoted = text;
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace rp::invocation
