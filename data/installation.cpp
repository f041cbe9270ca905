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

}  // namespace rp::installation
