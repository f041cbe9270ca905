/*
 * Sets up the program's databases, as local ones under a folder or as tables in one PostgreSQL
 * database. A map from alias to location ties the two together: createDatabases walks it and
 * passes over URIs, while createPostgresDatabase fills the database at such a URI. Table lists
 * come from decl and owntables, and schema does the creating; migrate instead works on connections
 * taken from a registry.
 */
#include "data/installation.h"

#include <QDir>

#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/journals/owntables.h"
#include "data/tables/declarations.h"
#include "data/tables/schema.h"

namespace rp::installation {

QMap<QString, QString> defaultLocations() {
    return {{QStringLiteral("RECEBER"), QStringLiteral("dados/receber")},
            {QStringLiteral("RETAGUARDA"), QStringLiteral("dados/retaguarda")},
            {QStringLiteral("PEDIDOS"), QStringLiteral("dados/pedidos")},
            {QStringLiteral("SELETOR"), QStringLiteral("dados/seletor")}};
}

QString defaultWorkFolder() {
    return QStringLiteral("trabalho");
}

void createDatabases(const QString& folder, const QMap<QString, QString>& locations) {
    // absoluteFilePath returns an absolute location unchanged, so only relative ones land under
    // folder.
    for (auto it = locations.cbegin(); it != locations.cend(); ++it)
        if (!pglocation::isUri(it.value()))
            schema::createDatabase(QDir(folder).absoluteFilePath(it.value()),
                                   decl::tablesOfDatabase(it.key()), owntables::createSql(it.key()));
}

QStringList migrate(DatabaseRegistry& databases) {
    QStringList created;
    for (const QString& alias : {QStringLiteral("RECEBER"), QStringLiteral("PEDIDOS")})
        for (const QString& table : owntables::create(databases.connection(alias), alias))
            created << QStringLiteral("%1: %2").arg(alias, table);
    return created;
}

void createCompanyDatabase(const QString& dir) {
    schema::createDatabase(dir, {&decl::Clientes()});
}

QMap<QString, QString> postgresLocations(const QString& uri) {
    // Starting from the defaults keeps RECEBER local: createDatabases given this map makes that
    // one and skips the other three.
    QMap<QString, QString> locations = defaultLocations();
    for (const QString& alias :
         {QStringLiteral("RETAGUARDA"), QStringLiteral("PEDIDOS"), QStringLiteral("SELETOR")})
        locations[alias] = uri;
    return locations;
}

QStringList createPostgresDatabase(const QString& uri) {
    Connection connection(uri, QString());
    QVector<const TableDecl*> tables;
    QStringList own;
    QStringList kept;
    for (const QString& alias :
         {QStringLiteral("RETAGUARDA"), QStringLiteral("PEDIDOS"), QStringLiteral("SELETOR")}) {
        // CREATE TABLE IF NOT EXISTS "Acadclie" would make a second table beside an
        // acadclie of another program, and its indexes would change that program's table.
        for (const TableDecl* table : decl::tablesOfDatabase(alias)) {
            // The name as the server spells it, so "acadclie" is found for "Acadclie" and reported
            // that way in the result.
            const QString stored = connection.storedTableName(table->tableName());
            if (stored.isEmpty())
                tables << table;
            else
                kept << stored;
        }
        // Added without a look-up, since each own statement creates only what is missing;
        // RETAGUARDA and SELETOR add none.
        own += owntables::createSql(alias, true);
    }
    // Runs once after the loop, so every look-up above saw the database before this call created
    // anything.
    schema::createPostgres(connection, tables, own);
    return kept;
}

void createPostgresCompany(const QString& uri) {
    Connection connection(uri, QString());
    schema::createPostgres(connection, {&decl::Clientes()});
}

}  // namespace rp::installation
