#include "data/journals/ordercodes.h"

#include "data/backend/databases.h"
#include "data/backend/sqltext.h"
#include "data/backend/statement.h"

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

}  // namespace rp
