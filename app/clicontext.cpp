/*
 * Builds the command line's settings, databases and tables on first request and keeps them for the
 * life of the context. The tables need the databases and the databases need the settings, so
 * asking for the last of the chain pulls in the others. A getter that throws leaves its own member
 * empty, so a later call starts again.
 */
#include "app/clicontext.h"

#include <QIODevice>
#include <cstdio>

#include "app/settings.h"
#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"
#include "data/base/regional.h"
#include "data/tabelas.h"

namespace rp::cli {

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

CliContext::CliContext(const QString& iniPath)
    : iniPath_(iniPath), out_(stdout, QIODevice::WriteOnly), err_(stderr, QIODevice::WriteOnly) {
    out_.setEncoding(QStringConverter::Utf8);
    err_.setEncoding(QStringConverter::Utf8);
}

Settings& CliContext::settings() {
    if (!settings_) {
        auto settings = std::make_unique<Settings>(iniPath_);
        Regional::setLocale(Regional::fromSetting(settings->regional()));
        DatabaseRegistry::setLockWaitSeconds(settings->esperaBloqueio());
        logSettings(*settings);
        // Stored last: if loading or one of the steps above throws, settings_ stays empty and the
        // next call repeats them all.
        settings_ = std::move(settings);
    }
    return *settings_;
}

CliContext::~CliContext() {
    out_.flush();
    err_.flush();
    // The tables were built on the registry, so they must go before it.
    tabelas_.reset();
    databases_.reset();
}

DatabaseRegistry* CliContext::journalDatabases() {
    if (!databases_)
        databases_ = std::make_unique<DatabaseRegistry>(settings().bancos(), settings().folder());
    return databases_.get();
}

Tabelas& CliContext::tabelas() {
    if (!tabelas_) {
        if (!databases_)
            databases_ = std::make_unique<DatabaseRegistry>(settings().bancos(), settings().folder());
        // Kept in a local until openAtStart succeeds, so a set that failed to open is not handed
        // out by a later call.
        auto tabelas = std::make_unique<Tabelas>(*databases_);
        tabelas->openAtStart();
        tabelas_ = std::move(tabelas);
    }
    return *tabelas_;
}

}  // namespace rp::cli
