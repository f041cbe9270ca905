#include "data/journals/ordercodes.h"

#include <algorithm>

#include "data/backend/databases.h"
#include "data/backend/sqltext.h"
#include "data/backend/statement.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/schema.h"
#include "data/tables/tablesql.h"

namespace rp {

qint64 greatestNumericCode(Connection& connection, const QString& table, const QString& column) {
    QString stored = connection.storedTableName(table);
    if (stored.isEmpty()) stored = table;
    const QString c = quoteIdentifier(connection.storedColumnNames(stored).value(column.toUpper(), column));
    Statement& s = connection.cached(
        connection.isPostgres()
            // numeric holds any number of digits: capped as SQLite's CAST caps it,
            // or a code past 64 bits would come back as a double no integer can hold.
            ? QStringLiteral("SELECT MAX(LEAST(CAST(TRIM(%1) AS numeric), 9223372036854775807)) FROM %2 "
                             "WHERE TRIM(%1) ~ '^[0-9]+$'")
                  .arg(c, quoteIdentifier(stored))
            : QStringLiteral("SELECT MAX(CAST(TRIM(%1) AS INTEGER)) FROM %2 "
                             "WHERE TRIM(%1) <> '' AND TRIM(%1) NOT GLOB '*[^0-9]*'")
                  .arg(c, quoteIdentifier(stored)));
    s.reset();
    const QVariant greatest = s.scalar();  // null when no code is a number
    return greatest.isNull() ? 0 : greatest.toLongLong();
}

// The last row in CODIGO;CARGA order must hold an integer (the back-office
// numbering depends on it), but it is not always the highest: a shorter code
// such as "99999" sorts after "100000". So the greatest code among those that
// are whole numbers counts too; codes that are not numbers cannot clash with
// a numeric code and are left out.
qint64 greatestStoredCode(Connection& connection, const TableDecl& orders, const QString& databaseName) {
    const TableSql sql(orders, schema::checkStoredTable(connection, orders, databaseName));
    // The row a cursor would show last: its order reversed, first row.
    const int codigo = orders.fieldIndex(QStringLiteral("CODIGO"));
    Statement& last = connection.cached(QStringLiteral("SELECT %1 FROM %2%3 LIMIT 1")
                                            .arg(sql.column(codigo), sql.table(), sql.orderByDescending()));
    last.reset();
    bool any = false;
    QVariant stored;
    last.forEachRow([&](const Statement& row) {
        any = true;
        stored = row.column(0);
    });
    if (!any) return 0;
    const FieldKind kind = orders.fields[codigo].kind;
    const qint64 greatest = fieldcodec::toInteger(kind, fieldcodec::fromStored(kind, stored));
    return std::max(greatest, greatestNumericCode(connection, orders.tableName(), QStringLiteral("CODIGO")));
}

}  // namespace rp
