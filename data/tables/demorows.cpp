#include "data/tables/demorows.h"

#include <QMap>
#include <QStringList>

#include "data/backend/databases.h"
#include "data/backend/sqltext.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/tables/declarations.h"
#include "data/tables/fieldcodec.h"

namespace rp::demorows {

namespace {

QString storedName(Connection& connection, const TableDecl& table) {
    const QString stored = connection.storedTableName(table.tableName());
    return stored.isEmpty() ? table.tableName() : stored;
}

}  // namespace

void insert(Connection& connection, const TableDecl& table, const QVariantMap& row) {
    const QString stored = storedName(connection, table);
    // PostgreSQL's names keep their case: each column as the table spells it.
    const QMap<QString, QString> storedColumns = connection.storedColumnNames(stored);
    QStringList columns;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const FieldDecl* field = table.field(it.key());
        if (!field) throw Error(QStringLiteral("%1 não tem o campo %2").arg(table.name, it.key()));
        // Our own sample rows must fit; a cut would only hide a typing slip there.
        if (field->kind == FieldKind::Text && it.value().toString().size() > field->width)
            throw Error(QStringLiteral("%1.%2: '%3' passa de %4 caracteres")
                            .arg(table.name, field->name, it.value().toString())
                            .arg(field->width));
        columns << quoteIdentifier(storedColumns.value(field->name.toUpper(), field->name));
        const bool none = it.value().isNull() ||
                          (it.value().typeId() == QMetaType::QString && it.value().toString().isNull());
        values << (none ? QVariant()
                        : fieldcodec::toStored(field->kind, fieldcodec::fromValue(*field, it.value())));
    }
    Statement& q =
        connection.cached(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoteIdentifier(stored), columns.join(QLatin1Char(',')),
                                   QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))));
    q.reset();
    for (int i = 0; i < values.size(); ++i) q.bind(i, values[i]);
    q.execute();
}

void requireEmpty(Connection& retaguarda, const QString& folder) {
    Statement& count = retaguarda.cached(QStringLiteral("SELECT COUNT(*) FROM %1")
                                             .arg(quoteIdentifier(storedName(retaguarda, decl::Clientes()))));
    count.reset();
    if (count.scalar().toInt() == 0) return;
    // A server's database is shared with whatever else uses it; a folder's are the installation's own.
    if (retaguarda.isPostgres())
        throw Error(QStringLiteral("O banco de dados %1 já tem dados: os dados de demonstração vão num "
                                   "banco de dados vazio")
                        .arg(retaguarda.filePath()));
    throw Error(QStringLiteral("Os bancos de %1 já têm dados: os dados de demonstração vão numa pasta nova")
                    .arg(folder));
}

}  // namespace rp::demorows
