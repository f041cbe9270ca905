/*
 * Reads the rep table with one ordered SELECT and hands each row's code and name to the caller's
 * function.
 */
#include "data/tables/replist.h"

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/tables/declarations.h"
#include "data/tables/schema.h"
#include "data/tables/tablesql.h"

namespace rp::replist {

void forEach(DatabaseRegistry& databases,
             const std::function<void(const QString& codigo, const QString& nome)>& fn) {
    const TableDecl& reps = decl::Vendedores();
    Connection& retaguarda = databases.connection(reps.database);
    // The check must come first: it throws when a declared column is missing, and supplies the
    // stored spelling that the SELECT is built from.
    const TableSql sql(reps, schema::checkStoredTable(retaguarda, reps, reps.database));
    const QString codigo = sql.column(reps.fieldIndex(QStringLiteral("CODIGO")));
    Statement& s =
        retaguarda.cached(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                              .arg(codigo, sql.column(reps.fieldIndex(QStringLiteral("NOME"))), sql.table()));
    // The statement is shared through the cache, so it is rewound before its rows are read.
    s.reset();
    s.forEachRow([&](const Statement& row) { fn(row.column(0).toString(), row.column(1).toString()); });
}

}  // namespace rp::replist
