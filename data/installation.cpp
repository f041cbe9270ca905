#include "data/installation.h"

#include <QDir>

#include "data/databases.h"
#include "data/declarations.h"
#include "data/owntables.h"
#include "data/schema.h"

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

void createDatabases(const QString& folder) {
    const QMap<QString, QString> locations = defaultLocations();
    for (auto it = locations.cbegin(); it != locations.cend(); ++it)
        schema::createDatabase(QDir(folder).absoluteFilePath(it.value()), decl::tablesOfDatabase(it.key()),
                               owntables::createSql(it.key()));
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
    QMap<QString, QString> locations = defaultLocations();
    for (const QString& alias :
         {QStringLiteral("RETAGUARDA"), QStringLiteral("PEDIDOS"), QStringLiteral("SELETOR")})
        locations[alias] = uri;
    return locations;
}

void createPostgresDatabase(const QString& uri) {
    Connection connection(uri, QString());
    QVector<const TableDecl*> tables;
    QStringList own;
    for (const QString& alias :
         {QStringLiteral("RETAGUARDA"), QStringLiteral("PEDIDOS"), QStringLiteral("SELETOR")}) {
        tables += decl::tablesOfDatabase(alias);
        own += owntables::createSql(alias, true);
    }
    schema::createPostgres(connection, tables, own);
}

void createPostgresCompany(const QString& uri) {
    Connection connection(uri, QString());
    schema::createPostgres(connection, {&decl::Clientes()});
}

}  // namespace rp::installation
