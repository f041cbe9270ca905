/*
 * Builds settings, databases and cursors one on top of the other, each when first asked for, and
 * keeps them for the rest of the command. The registry is made from the settings and the cursors
 * from the registry, so asking for a later one brings in the earlier ones.
 */
#include "app/cli/clicontext.h"

#include <QIODevice>
#include <cstdio>

#include "app/installation/settings.h"
#include "app/installation/settingslog.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"
#include "data/base/regional.h"
#include "data/journals/owntables.h"
#include "data/windowcursors.h"

namespace rp::cli {

CliContext::CliContext(const QString& iniPath)
    : iniPath_(iniPath), out_(stdout, QIODevice::WriteOnly), err_(stderr, QIODevice::WriteOnly) {
    out_.setEncoding(QStringConverter::Utf8);
    err_.setEncoding(QStringConverter::Utf8);
}

Settings& CliContext::settings() {
    // settings_ is filled last: if a step throws, the next call starts again instead of returning
    // settings that were only partly applied.
    if (!settings_) {
        auto settings = std::make_unique<Settings>(iniPath_);
        Regional::setLocale(Regional::fromSetting(settings->regional()));
        DatabaseRegistry::setLockWaitSeconds(settings->esperaBloqueio());
        logSettings(*settings);
        settings_ = std::move(settings);
    }
    return *settings_;
}

CliContext::~CliContext() {
    out_.flush();
    err_.flush();
    // The cursors were built on the registry, so they must go before it.
    tabelas_.reset();
    databases_.reset();
}

DatabaseRegistry* CliContext::journalDatabases() {
    if (!databases_)
        databases_ = std::make_unique<DatabaseRegistry>(settings().bancos(), settings().folder());
    return databases_.get();
}

DatabaseRegistry& CliContext::runDatabases() {
    DatabaseRegistry& databases = *journalDatabases();
    // The flag is set only after both checks pass, so a check that threw is repeated at the next
    // call.
    if (!ownTablesChecked_) {
        // What opening the cursors would have refused: a location [Bancos]
        // may not hold, in the cursors' order, whether or not the run gets
        // to it; and an installation made before the program kept its own
        // tables, which gets them from `migrar`.
        for (const char* alias : {"RECEBER", "PEDIDOS", "RETAGUARDA"})
            databases.connection(QString::fromLatin1(alias));
        owntables::check(databases.connection(QStringLiteral("RECEBER")), QStringLiteral("RECEBER"));
        owntables::check(databases.connection(QStringLiteral("PEDIDOS")), QStringLiteral("PEDIDOS"));
        ownTablesChecked_ = true;
    }
    return databases;
}

WindowCursors& CliContext::tabelas() {
    if (!tabelas_) {
        if (!databases_)
            databases_ = std::make_unique<DatabaseRegistry>(settings().bancos(), settings().folder());
        // Kept only once openAtStart has succeeded; after a failure the next call opens a new set.
        auto tabelas = std::make_unique<WindowCursors>(*databases_);
        tabelas->openAtStart();
        tabelas_ = std::move(tabelas);
    }
    return *tabelas_;
}

}  // namespace rp::cli
