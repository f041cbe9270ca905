#include "app/clicontext.h"

#include <QIODevice>
#include <cstdio>

#include "app/settings.h"
#include "data/databases.h"
#include "data/regional.h"
#include "data/tabelas.h"

namespace rp::cli {

CliContext::CliContext(const QString& iniPath)
    : settings_(std::make_unique<Settings>(iniPath)),
      out_(stdout, QIODevice::WriteOnly),
      err_(stderr, QIODevice::WriteOnly) {
    out_.setEncoding(QStringConverter::Utf8);
    err_.setEncoding(QStringConverter::Utf8);
    Regional::setLocale(Regional::fromSetting(settings_->regional()));
}

CliContext::~CliContext() {
    out_.flush();
    err_.flush();
    tabelas_.reset();
    databases_.reset();
}

DatabaseRegistry* CliContext::journalDatabases() {
    if (!databases_)
        databases_ = std::make_unique<DatabaseRegistry>(settings_->bancos(), settings_->folder());
    return databases_.get();
}

Tabelas& CliContext::tabelas() {
    if (!tabelas_) {
        if (!databases_)
            databases_ = std::make_unique<DatabaseRegistry>(settings_->bancos(), settings_->folder());
        auto tabelas = std::make_unique<Tabelas>(*databases_);
        tabelas->openAtStart();
        tabelas_ = std::move(tabelas);
    }
    return *tabelas_;
}

}  // namespace rp::cli
