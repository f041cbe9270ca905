/*
 * Sets up a throw-away installation for a test, on SQLite files or with a fresh server database,
 * and runs single SQL statements against it. The constructor creates the databases at once, while
 * the registry and the cursors are built at the first call that needs them and then shared.
 * tabelas(), exec() and scalar() go through databases(), so they work on the same locations.
 * Server databases are noted as they are made, and the destructor drops them.
 */
#include "testinstall.h"

#include <QDir>
#include <stdexcept>

#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/installation.h"
#include "support/pgserver.h"

namespace rp::test {

const char* backendName(Backend backend) {
    return backend == Backend::Postgres ? "PostgreSQL" : "SQLite";
}

TestInstall::TestInstall(Backend backend) : backend_(backend) {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    installation::createDatabases(dir_.path());
    QDir(dir_.path()).mkpath(installation::defaultWorkFolder());
    if (postgres()) {
        uri_ = PgServer::shared().createDatabase();
        installation::createPostgresDatabase(uri_);
    }
}

TestInstall::~TestInstall() {
    // The cursors go before the registry they were built on, and both before the drops, since
    // PostgreSQL normally refuses to drop a database that still has sessions. The folder goes
    // after this body, when dir_ is destroyed.
    tabelas_.reset();
    databases_.reset();
    if (postgres()) {
        for (const QString& company : companies_) PgServer::shared().dropDatabase(company);
        PgServer::shared().dropDatabase(uri_);
    }
}

QMap<QString, QString> TestInstall::locations() const {
    return postgres() ? installation::postgresLocations(uri_) : installation::defaultLocations();
}

QString TestInstall::path(const QString& relative) const {
    return QDir(dir_.path()).filePath(relative);
}

QString TestInstall::workFolder() const {
    return path(installation::defaultWorkFolder());
}

DatabaseRegistry& TestInstall::databases() {
    if (!databases_) databases_ = std::make_unique<DatabaseRegistry>(locations(), dir_.path());
    return *databases_;
}

WindowCursors& TestInstall::tabelas() {
    if (!tabelas_) {
        tabelas_ = std::make_unique<WindowCursors>(databases());
        tabelas_->openAtStart();
    }
    return *tabelas_;
}

QString TestInstall::addCompany(const QString& relativeDir) {
    if (postgres()) {
        const QString uri = PgServer::shared().createDatabase(QStringLiteral("rp_empresa"));
        // Noted before the tables are created, so the destructor drops this database even when the
        // next call throws.
        companies_ << uri;
        installation::createPostgresCompany(uri);
        return uri;
    }
    const QString dir = path(relativeDir);
    installation::createCompanyDatabase(dir);
    return dir;
}

// One statement through the program's own statements ('?' parameters on
// both backends); the first column of its first row.
static QVariant run(DatabaseRegistry& dbs, const QString& databaseName, const QString& sql,
                    const QVariantList& params) {
    try {
        Statement s(dbs.connection(databaseName), sql);
        for (int i = 0; i < params.size(); ++i) s.bind(i, params[i]);
        // One step runs the statement. A query without rows gives an invalid QVariant, which
        // toInt() turns into 0.
        const QVariant first = s.step() ? s.column(0) : QVariant();
        s.reset();
        return first;
    } catch (const Error& e) {
        // The SQL is appended, and GoogleTest prints the text of a std::exception that ends a
        // test.
        throw std::runtime_error(e.text().toStdString() + ": " + sql.toStdString());
    }
}

void TestInstall::exec(const QString& databaseName, const QString& sql, const QVariantList& params) {
    run(databases(), databaseName, sql, params);
}

QVariant TestInstall::scalar(const QString& databaseName, const QString& sql, const QVariantList& params) {
    return run(databases(), databaseName, sql, params);
}

void TestInstall::markStaged(const QString& owner) {
    // The first owner stays: with no row the count is 0 and one is inserted; a second call counts
    // 1 and leaves it, whatever owner it names.
    if (scalar("RECEBER", "SELECT count(*) FROM RP_LOTE").toInt() == 0)
        exec("RECEBER",
             "INSERT INTO RP_LOTE (VENDEDOR, IMPORTADO_EM, USUARIO, MAQUINA, LOTE) "
             "VALUES (?, '2026-01-01T00:00:00', 'teste', 'teste', 'teste')",
             {owner});
    // Each order is keyed by its rowid, and a NULL number, date or client is stored as empty text.
    exec("RECEBER",
         "INSERT OR IGNORE INTO RP_PEDIDOS_ORIGEM (PEDIDO, NUMERO, DATA, CLIENTE) "
         "SELECT rowid, COALESCE(NUMERO, ''), COALESCE(DATA, ''), COALESCE(CLIENTE, '') FROM Pedidos");
}

}  // namespace rp::test
