#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "data/databases.h"
#include "data/tabelas.h"

namespace rp::test {

// A throw-away installation in a temporary folder, created with the same
// code as `iniciar`: every database with every declared table, empty.
class TestInstall {
public:
    TestInstall();
    ~TestInstall();

    QString folder() const { return dir_.path(); }
    QString path(const QString& relative) const;  // folder()/relative
    QString workFolder() const;                   // where sales files arrive

    // Registry over the installation's default locations (created on first use).
    DatabaseRegistry& databases();
    // The program's cursors, opened as at start-up (created on first use).
    Tabelas& tabelas();

    // A company directory with its own client table; returns its absolute path.
    QString addCompany(const QString& relativeDir);

    // Runs one SQL statement on the database file of an alias or directory
    // (fixtures and checks), outside the cursors.
    void exec(const QString& databaseName, const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& databaseName, const QString& sql, const QVariantList& params = {});

private:
    QTemporaryDir dir_;
    std::unique_ptr<DatabaseRegistry> databases_;
    std::unique_ptr<Tabelas> tabelas_;
};

}  // namespace rp::test
