#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "data/backend/databases.h"
#include "data/windowcursors.h"

namespace rp::test {

// Where a test installation keeps its back office.
enum class Backend { Sqlite, Postgres };
// For parameterised tests' names: "SQLite", "PostgreSQL".
const char* backendName(Backend backend);
// How the tests print a backend (a failing case's parameter).
inline void PrintTo(Backend backend, std::ostream* os) {
    *os << backendName(backend);
}

// A throw-away installation in a temporary folder, created with the same
// code as `iniciar`: every database with every declared table, empty. On
// PostgreSQL, RETAGUARDA, PEDIDOS and SELETOR are a fresh database on the
// tests' own server (dropped at the end); RECEBER stays in the folder.
class TestInstall {
public:
    explicit TestInstall(Backend backend = Backend::Sqlite);
    ~TestInstall();

    Backend backend() const { return backend_; }
    bool postgres() const { return backend_ == Backend::Postgres; }
    // RETAGUARDA, PEDIDOS and SELETOR's location: the server database's URI, or empty on SQLite.
    const QString& serverUri() const { return uri_; }
    // Every alias' location, as the settings file of this installation has them.
    QMap<QString, QString> locations() const;

    QString folder() const { return dir_.path(); }
    QString path(const QString& relative) const;  // folder()/relative
    QString workFolder() const;                   // where sales files arrive

    // Registry over the installation's default locations (created on first use).
    DatabaseRegistry& databases();
    // The program's cursors, opened as at start-up (created on first use).
    WindowCursors& tabelas();

    // A company with its own client table: a directory (absolute path
    // returned), or on PostgreSQL a database of its own (URI returned).
    QString addCompany(const QString& relativeDir);

    // Runs one SQL statement on the database file of an alias or directory
    // (fixtures and checks), outside the cursors.
    void exec(const QString& databaseName, const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& databaseName, const QString& sql, const QVariantList& params = {});

    // Orders put into the staging through SQL, made to look as an import
    // leaves them: the staged set's owner (when none is recorded yet) and each
    // order's identity as the device sent it, from its values now (orders
    // that have one keep it).
    void markStaged(const QString& owner);

private:
    Backend backend_;
    QString uri_;
    QStringList companies_;  // databases made on the server, dropped at the end
    QTemporaryDir dir_;
    std::unique_ptr<DatabaseRegistry> databases_;
    std::unique_ptr<WindowCursors> tabelas_;
};

}  // namespace rp::test
