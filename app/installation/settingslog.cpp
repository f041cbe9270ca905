#include "app/installation/settingslog.h"

#include <QMap>
#include <QStringList>

#include "app/installation/settings.h"
#include "data/backend/pglink.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"

namespace rp {

namespace {

// A location as the support log may keep it: a password written into a
// PostgreSQL URI (which opening then refuses) never reaches the log.
QString loggedLocation(const QString& location) {
    if (!pglocation::isUri(location)) return location;
    try {
        pglocation::check(location);
        return location;
    } catch (const Error&) {
        const QString scheme = location.trimmed().section(QStringLiteral("://"), 0, 0);
        return scheme + QStringLiteral("://(endereço recusado, omitido)");
    }
}

}  // namespace

void logSettings(const Settings& settings) {
    QStringList bancos;
    const QMap<QString, QString> locations = settings.bancos();
    for (auto it = locations.cbegin(); it != locations.cend(); ++it)
        bancos << it.key() + u'=' + loggedLocation(it.value());
    qCInfo(lcApp).noquote() << QStringLiteral("Configuração %1; pasta de trabalho %2; bancos %3")
                                   .arg(settings.filePath(), settings.pasta(), bancos.join(QLatin1Char(' ')));
}

}  // namespace rp
