#include "testinstall.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

#include "data/installation.h"

namespace rp::test {

TestInstall::TestInstall() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    installation::createDatabases(dir_.path());
    QDir(dir_.path()).mkpath(installation::defaultWorkFolder());
}

TestInstall::~TestInstall() {
    tabelas_.reset();
    databases_.reset();
}

QString TestInstall::path(const QString& relative) const {
    return QDir(dir_.path()).filePath(relative);
}

QString TestInstall::workFolder() const {
    return path(installation::defaultWorkFolder());
}

DatabaseRegistry& TestInstall::databases() {
    if (!databases_)
        databases_ = std::make_unique<DatabaseRegistry>(installation::defaultLocations(), dir_.path());
    return *databases_;
}

Tabelas& TestInstall::tabelas() {
    if (!tabelas_) {
        tabelas_ = std::make_unique<Tabelas>(databases());
        tabelas_->openAtStart();
    }
    return *tabelas_;
}

QString TestInstall::addCompany(const QString& relativeDir) {
    const QString dir = path(relativeDir);
    installation::createCompanyDatabase(dir);
    return dir;
}

static QSqlQuery run(DatabaseRegistry& dbs, const QString& databaseName, const QString& sql,
                     const QVariantList& params) {
    QSqlQuery q(dbs.connection(databaseName).database());
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString() + ": " + sql.toStdString());
    for (const auto& p : params) q.addBindValue(p);
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString() + ": " + sql.toStdString());
    return q;
}

void TestInstall::exec(const QString& databaseName, const QString& sql, const QVariantList& params) {
    run(databases(), databaseName, sql, params);
}

QVariant TestInstall::scalar(const QString& databaseName, const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(databases(), databaseName, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

}  // namespace rp::test
