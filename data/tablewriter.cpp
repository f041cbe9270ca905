/*
 * Writes single rows of a declared table through prepared statements. Each setter converts into
 * values_ and marks the field twice, in set_ for making SQL and in key_ for finding a statement
 * already made; the two must change together, or a row would run with a statement for other
 * fields. insert and update choose the statement from the marks, let bindSet bind and clear them,
 * then step and reset it.
 */
#include "data/tablewriter.h"

#include "data/databases.h"
#include "data/errors.h"
#include "data/fieldcodec.h"
#include "data/schema.h"
#include "data/statement.h"

namespace rp {

TableWriter::TableWriter(Connection& connection, const TableDecl& decl, const QString& databaseName)
    : connection_(connection), decl_(decl) {
    sql_.emplace(decl, schema::checkStoredTable(connection, decl, databaseName));
    values_ = QVector<QVariant>(decl.fields.size());
    set_ = QVector<bool>(decl.fields.size(), false);
    key_ = QByteArray(decl.fields.size(), '0');
}

TableWriter::~TableWriter() = default;

int TableWriter::field(const QString& name) const {
    const int i = decl_.fieldIndex(name);
    if (i < 0) throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(name, decl_.name));
    return i;
}

void TableWriter::setText(int field, const QString& text) {
    values_[field] = fieldcodec::fromText(decl_.fields[field], text);
    set_[field] = true;
    key_[field] = '1';
}

void TableWriter::setNumber(int field, double value) {
    values_[field] = fieldcodec::fromNumber(decl_.fields[field], value);
    set_[field] = true;
    key_[field] = '1';
}

void TableWriter::setNull(int field) {
    values_[field] = QVariant();
    set_[field] = true;
    key_[field] = '1';
}

QString TableWriter::text(int field) const {
    return fieldcodec::toText(decl_.fields[field], values_[field]);
}

void TableWriter::clear() {
    for (int i = 0; i < values_.size(); ++i)
        if (set_[i]) {
            values_[i] = QVariant();
            set_[i] = false;
            key_[i] = '0';
        }
}

// An unknown key gives a null pointer, and only then is SQL made. The map keeps bare addresses, so
// the connection's statements have to stay alive as long as this writer uses them. Call it before
// bindSet, which clears key_.
Statement& TableWriter::statementFor(bool insert) {
    QHash<QByteArray, Statement*>& cache = insert ? inserts_ : updates_;
    if (Statement* known = cache.value(key_)) return *known;
    Statement& st = connection_.cached(insert ? sql_->insert(set_) : sql_->update(set_));
    cache.insert(key_, &st);
    return st;
}

qint64 TableWriter::insert() {
    Statement& q = statementFor(true);
    bindSet(q);
    try {
        q.step();
    } catch (const DatabaseError& e) {
        // The statement stays in the map for later rows, so it is reset on failure too.
        q.reset();
        throw DatabaseError(QStringLiteral("%1: %2").arg(decl_.tableFile, e.text()));
    }
    const qint64 rowid = q.lastInsertRowid();
    q.reset();
    return rowid;
}

// Binds the fields set, in declared order as the statement lists them, and
// forgets them in the same walk.
int TableWriter::bindSet(Statement& q) {
    int p = 0;
    for (int i = 0; i < values_.size(); ++i) {
        if (!set_[i]) continue;
        q.bind(p++, fieldcodec::toStored(decl_.fields[i].kind, values_[i]));
        values_[i] = QVariant();
        set_[i] = false;
        key_[i] = '0';
    }
    return p;
}

void TableWriter::update(qint64 rowid) {
    if (!set_.contains(true)) return;  // there is no UPDATE without a column to set
    Statement& q = statementFor(false);
    // The inner call runs first and returns the next free position: after three fields at 0 to 2,
    // the rowid is bound at 3.
    q.bind(bindSet(q), rowid);
    try {
        q.step();
    } catch (const DatabaseError& e) {
        q.reset();
        throw DatabaseError(QStringLiteral("%1: %2").arg(decl_.tableFile, e.text()));
    }
    q.reset();
}

}  // namespace rp
