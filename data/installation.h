#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace rp {
class DatabaseRegistry;
}

namespace rp::installation {

// Where a new installation keeps its databases, relative to its folder:
// RECEBER -> dados/receber, RETAGUARDA -> dados/retaguarda,
// PEDIDOS -> dados/pedidos, SELETOR -> dados/seletor.
QMap<QString, QString> defaultLocations();
// The work folder where sales files arrive and are imported: "trabalho".
QString defaultWorkFolder();

// Creates every alias' database under folder with all its declared tables
// (and the folders). Existing files and tables are kept. Locations that are
// PostgreSQL URIs are left out: createPostgresDatabase makes those.
void createDatabases(const QString& folder, const QMap<QString, QString>& locations = defaultLocations());

// Adds the program's own tables where they are missing (`migrar`); never
// changes a declared table. Returns "ALIAS: TABLE" for each table created.
QStringList migrate(DatabaseRegistry& databases);

// A company directory: a database holding the back-office client table.
void createCompanyDatabase(const QString& dir);

// An installation whose back office is on a PostgreSQL server: RETAGUARDA,
// PEDIDOS and SELETOR at uri, the staging RECEBER in dados/receber as always.
QMap<QString, QString> postgresLocations(const QString& uri);
// Creates, in the existing database at uri, every declared table of
// RETAGUARDA, PEDIDOS and SELETOR and the program's own tables, where missing.
// A table already there under any spelling (another program's back office)
// is kept as it is, indexes included; returns the names of those kept.
QStringList createPostgresDatabase(const QString& uri);
// A company on the server: the back-office client table in the database at uri.
void createPostgresCompany(const QString& uri);

}  // namespace rp::installation
