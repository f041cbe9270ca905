/*
 * Builds the SQL text for one declared table on SQLite or PostgreSQL. The constructor quotes the
 * names and prepares the orders, key columns and fixed row statements, from which the methods
 * assemble the rest. Texts that vary by row count, filter or located field are kept and reused.
 * Fields are addressed by their position in the declaration, so the stored columns must come in
 * that same order.
 */
#include "data/tables/tablesql.h"

#include "data/backend/sqltext.h"
#include "data/base/errors.h"

namespace rp {

namespace {

// An undeclared name throws here, so the positions kept can index the columns without a further
// check.
QVector<int> indexesOf(const TableDecl& decl, const QStringList& fields) {
    QVector<int> indexes;
    for (const QString& f : fields) {
        const int i = decl.fieldIndex(f);
        if (i < 0) throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(f, decl.name));
        indexes << i;
    }
    return indexes;
}

// Sets only the table name and columns; row identity and backend keep StoredTable's defaults.
StoredTable declaredSpelling(const TableDecl& decl, const QString& storedTable) {
    StoredTable t;
    t.name = storedTable;
    for (const FieldDecl& f : decl.fields) t.columns << f.name;
    return t;
}

}  // namespace

TableSql::TableSql(const TableDecl& decl, const QString& storedTable)
    : TableSql(decl, declaredSpelling(decl, storedTable)) {}

TableSql::TableSql(const TableDecl& decl, const StoredTable& stored)
    : table_(quoteIdentifier(stored.name)),
      rowId_(stored.rowId),
      postgres_(stored.postgres),
      orderFields_(indexesOf(decl, decl.orderFields)),
      linkFields_(indexesOf(decl, decl.detailFields)) {
    for (const QString& c : stored.columns) columns_ << quoteIdentifier(c);
    // The row identity is the first key column, followed by the order fields' values.
    QStringList keys{rowId_}, order, reversed;
    for (int i : orderFields_) {
        keys << columns_[i];
        QString key = columns_[i];
        const FieldKind kind = decl.fields[i].kind;
        // Collation "C" compares bytes, so "B" (66) sorts before "a" (97) whatever the database's
        // locale.
        if (postgres_ && (kind == FieldKind::Text || kind == FieldKind::Memo))
            key += QStringLiteral(" COLLATE \"C\"");
        // PostgreSQL by itself puts nulls last when ascending, SQLite first; naming the place
        // gives both the same order.
        order << key + (postgres_ ? QStringLiteral(" NULLS FIRST") : QString());
        reversed << key + (postgres_ ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" DESC"));
    }
    // The row identity breaks ties, which makes the order total and the descending one its exact
    // reverse. Without order fields it is the whole order.
    order << rowId_;
    reversed << rowId_ + QStringLiteral(" DESC");
    keyColumns_ = keys.join(QStringLiteral(", "));
    orderBy_ = QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    orderByDesc_ = QStringLiteral(" ORDER BY ") + reversed.join(QStringLiteral(", "));
    selectRow_ = QStringLiteral("SELECT ") + columns_.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                 table_ + QStringLiteral(" WHERE ") + rowId_ + QStringLiteral(" = ?");
    deleteRow_ =
        QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE ") + rowId_ + QStringLiteral(" = ?");
    deleteAll_ = QStringLiteral("DELETE FROM ") + table_;
}

const QString& TableSql::selectRows(int count) const {
    auto it = selectRows_.find(count);
    if (it == selectRows_.end()) {
        // Three rows give "?,?,?". IN promises no order, so the row identity is selected first to
        // tell the rows apart.
        QString marks = QStringLiteral("?");
        for (int i = 1; i < count; ++i) marks += QStringLiteral(",?");
        it = selectRows_.insert(count, QStringLiteral("SELECT ") + rowId_ + QStringLiteral(", ") +
                                           columns_.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                           table_ + QStringLiteral(" WHERE ") + rowId_ +
                                           QStringLiteral(" IN (") + marks + QLatin1Char(')'));
    }
    return it.value();
}

// Placeholders come in a fixed order, the filter and then the link fields, and values must be
// bound that way: a filter on A linked by B gives "A = ? AND B IS ?" on SQLite. PostgreSQL's IS
// does not compare with a value, hence its longer form.
QString TableSql::whereClause(const Where& where) const {
    QStringList conds;
    if (where.filterField >= 0) conds << columns_[where.filterField] + QStringLiteral(" = ?");
    // IS: a link value of no value matches rows with no value, as the stored values compare.
    if (where.linked)
        for (int i : linkFields_)
            conds << columns_[i] +
                         (postgres_ ? QStringLiteral(" IS NOT DISTINCT FROM ?") : QStringLiteral(" IS ?"));
    return conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
}

const QString& TableSql::rowids(const Where& where) const {
    auto it = rowids_.find(where);
    if (it == rowids_.end())
        it = rowids_.insert(where, QStringLiteral("SELECT ") + keyColumns_ + QStringLiteral(" FROM ") +
                                       table_ + whereClause(where) + orderBy_);
    return it.value();
}

const QString& TableSql::locate(int field, const Where& where) const {
    const LocateKey key{field, where};
    auto it = locate_.find(key);
    if (it == locate_.end()) {
        QString clause = whereClause(where);
        // The located field's placeholder comes after those of the filter and links, so its value
        // is bound last. The order with LIMIT 1 picks the first match as the cursor would meet it.
        clause += (clause.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + columns_[field] +
                  QStringLiteral(" = ?");
        it = locate_.insert(key, QStringLiteral("SELECT ") + keyColumns_ + QStringLiteral(" FROM ") + table_ +
                                     clause + orderBy_ + QStringLiteral(" LIMIT 1"));
    }
    return it.value();
}

// Only the fields marked as written are named, and their values are bound in declaration order.
QString TableSql::insert(const QVector<bool>& written, bool returning) const {
    QStringList cols, marks;
    for (int i = 0; i < written.size(); ++i)
        if (written[i]) {
            cols << columns_[i];
            marks << QStringLiteral("?");
        }
    // SQLite tells the new rowid without being asked.
    const QString giving = returning && postgres_ ? QStringLiteral(" RETURNING ") + rowId_ : QString();
    // An empty column list is not valid SQL, so a row with nothing written takes the column
    // defaults.
    if (cols.isEmpty())
        return QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" DEFAULT VALUES") + giving;
    return QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")") + giving;
}

// Writing A and B gives "SET A = ?, B = ?", with the row identity bound last. At least one field
// must be marked, since SET needs a column.
QString TableSql::update(const QVector<bool>& written) const {
    QStringList cols;
    for (int i = 0; i < written.size(); ++i)
        if (written[i]) cols << columns_[i];
    return QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") +
           cols.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE ") + rowId_ +
           QStringLiteral(" = ?");
}

}  // namespace rp
