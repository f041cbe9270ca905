#include "data/tables/keyedlookup.h"

#include <QRegularExpression>
#include <QSet>

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/schema.h"
#include "data/tables/tablesql.h"

namespace rp {

KeyedLookup::KeyedLookup(Connection& connection, const TableDecl& decl, const QString& databaseName,
                         const QString& keyField, const QStringList& valueFields)
    : connection_(connection), decl_(decl) {
    const StoredTable stored = schema::checkStoredTable(connection, decl, databaseName);
    const TableSql sql(decl, stored);
    table_ = sql.table();
    const int key = decl.fieldIndex(keyField);
    if (key < 0)
        throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(keyField, decl.name));
    key_ = sql.column(key);
    for (const QString& f : valueFields) {
        const int i = decl.fieldIndex(f);
        if (i < 0) throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(f, decl.name));
        fields_ << i;
        columns_ << sql.column(i);
    }
    order_ = sql.orderBy();
    rowIdColumn_ = sql.rowId();
    if (connection.isPostgres()) {
        // The array's elements compare as the column's values: a fixed-width
        // text keeps its padding rules (bpchar; `character` alone would mean
        // one character), and no length, so that nothing asked is cut short.
        static const QRegularExpression length(QStringLiteral(R"(\(\d+(?:,\d+)?\))"));
        QString type = connection.storedColumns(stored.name).value(decl.fields[key].name.toUpper());
        type = type.remove(length).simplified();
        keyType_ = type == QLatin1String("CHARACTER") ? QStringLiteral("bpchar") : type;
    }
}

void KeyedLookup::load(const QStringList& codes) {
    QStringList missing;
    QSet<QString> seen;
    for (const QString& code : codes) {
        if (found_.contains(code) || seen.contains(code)) continue;
        seen.insert(code);
        missing << code;
    }
    // SQLite is in this process: a statement per code costs no round trip
    // and is the quickest there is. A server is asked a batch at a time.
    if (missing.isEmpty()) return;
    if (!keyType_.isEmpty()) return askAll(missing);
    const int per = connection_.isPostgres() ? kPerStatement : 1;
    for (qsizetype i = 0; i < missing.size(); i += per) ask(missing.mid(i, per));
}

void KeyedLookup::forgetBeyond(int entries) {
    if (found_.size() > entries) found_.clear();
}

void KeyedLookup::ask(const QStringList& asked) {
    // A few sizes of statement only, each prepared once: a shorter batch
    // repeats its last code.
    QStringList codes = asked;
    const qsizetype size = codes.size() <= 1 ? codes.size() : codes.size() <= 10 ? 10 : kPerStatement;
    while (codes.size() < size) codes << codes.last();
    // One branch per code, each the very statement a single look-up would
    // run (its first row in the table's order), told apart by its position:
    // the database compares the code, never this program.
    QStringList branches;
    const QStringList read = rowIds_ ? QStringList{rowIdColumn_} + columns_ : columns_;
    const QString columns = read.isEmpty() ? QString() : QStringLiteral(", ") + read.join(u", ");
    const int first = rowIds_ ? 2 : 1;  // the first value's column
    for (int i = 0; i < codes.size(); ++i)
        branches << QStringLiteral(
                        "SELECT * FROM (SELECT %1 AS rp_n%2 FROM %3 WHERE %4 = ?%5 LIMIT 1) AS rp_k%1")
                        .arg(i)
                        .arg(columns, table_, key_, order_);
    Statement& s = connection_.cached(branches.join(QStringLiteral(" UNION ALL ")));
    s.reset();
    for (int i = 0; i < codes.size(); ++i) s.bindText(i, codes[i]);
    for (const QString& code : codes) found_.insert(code, Found{});
    s.forEachRow([&](const Statement& row) {
        const qint64 n = row.columnInt64(0);
        if (n < 0 || n >= codes.size()) return;
        Found& f = found_[codes[int(n)]];
        if (f.found) return;  // a repeated code: the same row again
        f.found = true;
        if (rowIds_) f.rowid = row.columnInt64(1);
        for (int c = 0; c < fields_.size(); ++c)
            f.values << fieldcodec::fromStored(decl_.fields[fields_[c]].kind, row.column(c + first));
    });
}

void KeyedLookup::askAll(const QStringList& codes) {
    // The codes as one array, each told apart by its position; the row for
    // each is the very statement a single look-up would run (its first row
    // in the table's order), so the database compares the code, never this
    // program.
    QString array = QStringLiteral("{");
    for (const QString& code : codes) {
        if (array.size() > 1) array += QLatin1Char(',');
        if (code.isNull()) {
            array += QStringLiteral("NULL");
            continue;
        }
        QString quoted = code;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
        array += QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    array += QLatin1Char('}');
    const QStringList read = rowIds_ ? QStringList{rowIdColumn_} + columns_ : columns_;
    const QString columns = read.isEmpty() ? QStringLiteral("1") : read.join(u", ");
    const int first = rowIds_ ? 2 : 1;  // the first value's column
    Statement& s = connection_.cached(
        QStringLiteral(
            "SELECT rp_c.rp_n - 1, rp_k.* FROM unnest(CAST(? AS %1[])) WITH ORDINALITY "
            "AS rp_c(rp_code, rp_n) CROSS JOIN LATERAL (SELECT %2 FROM %3 WHERE %4 = rp_c.rp_code%5 "
            "LIMIT 1) AS rp_k")
            .arg(keyType_, columns, table_, key_, order_));
    s.reset();
    s.bindText(0, array);
    for (const QString& code : codes) found_.insert(code, Found{});
    s.forEachRow([&](const Statement& row) {
        const qint64 n = row.columnInt64(0);
        if (n < 0 || n >= codes.size()) return;
        Found& f = found_[codes[int(n)]];
        if (f.found) return;
        f.found = true;
        if (rowIds_) f.rowid = row.columnInt64(1);
        for (int c = 0; c < fields_.size(); ++c)
            f.values << fieldcodec::fromStored(decl_.fields[fields_[c]].kind, row.column(c + first));
    });
}

bool KeyedLookup::batches() const {
    return connection_.isPostgres();
}

qint64 KeyedLookup::rowId(const QString& code) const {
    const auto it = found_.constFind(code);
    return it != found_.cend() && it->found ? it->rowid : -1;
}

bool KeyedLookup::knows(const QString& code) const {
    const auto it = found_.constFind(code);
    return it != found_.cend() && it->found;
}

const QVector<QVariant>* KeyedLookup::values(const QString& code) const {
    const auto it = found_.constFind(code);
    return it != found_.cend() && it->found ? &it->values : nullptr;
}

}  // namespace rp
