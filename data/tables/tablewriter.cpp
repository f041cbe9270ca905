/*
 * Stores rows of one declared table through prepared statements or bulk writers. The setters
 * convert a value into values_ and mark its place in key_, a string of one '0' or '1' per declared
 * field; those marks pick the SQL, or are checked against the fields a bulk was opened with.
 * Single rows and bulk rows alike end in bindSet, which binds the marked fields in declared order
 * and unmarks them. A bulk has to be open before rows are added to it.
 */
#include "data/tables/tablewriter.h"

#include <QRegularExpression>

#include "data/backend/bulkwriter.h"
#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/schema.h"

namespace rp {

TableWriter::TableWriter(Connection& connection, const TableDecl& decl, const QString& databaseName)
    : connection_(connection), decl_(decl) {
    const StoredTable stored = schema::checkStoredTable(connection, decl, databaseName);
    sql_.emplace(decl, stored);
    values_.resize(size_t(decl.fields.size()));
    // A server column narrower than the declared field refuses the value
    // only when its batch is sent, long after the row: told now instead.
    width_.assign(size_t(decl.fields.size()), 0);
    if (connection.isPostgres()) {
        // Matches only a whole type that carries a length: CHARACTER VARYING(40) gives 40, while
        // TEXT gives no match and leaves the width at 0, which fitting takes as no limit. A column
        // absent from the map has an empty type and so no limit either.
        static const QRegularExpression sized(
            QStringLiteral(R"(^(?:CHARACTER VARYING|CHARACTER)\((\d+)\)$)"));
        const QMap<QString, QString> types = connection.storedColumns(stored.name);
        for (int i = 0; i < decl.fields.size(); ++i) {
            const QRegularExpressionMatch m = sized.match(types.value(decl.fields[i].name.toUpper()));
            if (m.hasMatch()) width_[size_t(i)] = m.captured(1).toInt();
        }
    }
    set_ = QVector<bool>(decl.fields.size(), false);
    key_ = std::string(size_t(decl.fields.size()), '0');
}

TableWriter::~TableWriter() = default;

int TableWriter::field(const QString& name) const {
    const int i = decl_.fieldIndex(name);
    if (i < 0) throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(name, decl_.name));
    return i;
}

void TableWriter::setText(int field, const QString& text) {
    values_[size_t(field)] = fieldcodec::fromText(decl_.fields[field], text);
    key_[size_t(field)] = '1';
}

void TableWriter::setNumber(int field, double value) {
    values_[size_t(field)] = fieldcodec::fromNumber(decl_.fields[field], value);
    key_[size_t(field)] = '1';
}

// A null that is set is not the same as a field left alone: the mark puts the column in the
// statement, which then writes NULL over a default or an old value.
void TableWriter::setNull(int field) {
    values_[size_t(field)] = QVariant();
    key_[size_t(field)] = '1';
}

QString TableWriter::text(int field) const {
    return fieldcodec::toText(decl_.fields[field], values_[size_t(field)]);
}

void TableWriter::clear() {
    for (size_t i = 0; i < values_.size(); ++i)
        if (key_[i] == '1') {
            values_[i] = QVariant();
            key_[i] = '0';
        }
}

// Resets before rethrowing, because the statement is kept for later rows and must be ready for
// them. On success the reset is the caller's, after it has read what it needs, such as the new
// rowid in insert.
void TableWriter::step(Statement& q) const {
    try {
        q.step();
    } catch (const DatabaseError& e) {
        q.reset();
        throw DatabaseError(QStringLiteral("%1: %2").arg(decl_.tableFile, e.text()));
    }
}

void TableWriter::emptyTable() {
    Statement& q = connection_.cached(sql_->deleteAll());
    step(q);
    q.reset();
}

// Must run before bindSet, which wipes the key_ used for the lookup here. With three declared
// fields and the first and last set, key_ is "101", and that statement serves every row setting
// just those two.
Statement& TableWriter::statementFor(Kind kind) {
    // Rows of a run mostly set the same fields: the last statement first.
    Last& last = last_[int(kind)];
    if (last.statement && last.key == key_) return *last.statement;
    std::unordered_map<std::string, Statement*>& cache = statements_[int(kind)];
    Statement* st = nullptr;
    if (const auto known = cache.find(key_); known != cache.end()) {
        st = known->second;
    } else {
        // set_ is brought up to date only when a statement has to be made; between such misses it
        // may lag behind key_, so read the marks from key_.
        for (int i = 0; i < set_.size(); ++i) set_[i] = key_[size_t(i)] == '1';
        st = &connection_.cached(kind == Kind::Update ? sql_->update(set_)
                                                      : sql_->insert(set_, kind == Kind::Insert));
        cache.emplace(key_, st);
    }
    last.key = key_;
    last.statement = st;
    return *st;
}

void TableWriter::openBulk(const QVector<int>& fields) {
    bulkKey_.assign(size_t(decl_.fields.size()), '0');
    // Marking first puts the columns in declared order and drops repeats: fields {3, 1, 3} give
    // columns 1 and 3, the order in which bindSet binds their values.
    for (const int f : fields) bulkKey_[size_t(f)] = '1';
    QStringList columns;
    for (size_t i = 0; i < bulkKey_.size(); ++i)
        if (bulkKey_[i] == '1') columns << sql_->column(int(i));
    bulk_ = std::make_unique<BulkWriter>(connection_, sql_->table(), columns, decl_.tableFile);
}

void TableWriter::add() {
    // Values are bound by position, so a row with other fields would put them under the wrong
    // columns. The check comes before any binding, and a refused row keeps its fields set.
    if (!bulk_ || key_ != bulkKey_)
        throw DatabaseError(
            QStringLiteral("%1: linha em bloco com outros campos que os declarados").arg(decl_.tableFile));
    bindSet(*bulk_);
    bulk_->add();
}

void TableWriter::openBulkUpdate(const QVector<int>& fields) {
    bulkUpdateKey_.assign(size_t(decl_.fields.size()), '0');
    for (const int f : fields) bulkUpdateKey_[size_t(f)] = '1';
    QStringList columns;
    for (size_t i = 0; i < bulkUpdateKey_.size(); ++i)
        if (bulkUpdateKey_[i] == '1') columns << sql_->column(int(i));
    bulkUpdate_ = std::make_unique<BulkWriter>(connection_, sql_->table(), columns,
                                               BulkWriter::ByKey{sql_->rowId()}, decl_.tableFile);
}

void TableWriter::addUpdate(qint64 rowid) {
    if (!bulkUpdate_ || key_ != bulkUpdateKey_)
        throw DatabaseError(QStringLiteral("%1: alteração em bloco com outros campos que os declarados")
                                .arg(decl_.tableFile));
    // bindSet returns how many values it bound, which is also the next free position: two fields
    // take 0 and 1, and the rowid goes to 2.
    bulkUpdate_->bindInt64(bindSet(*bulkUpdate_), rowid);
    bulkUpdate_->add();
}

void TableWriter::flushBulk() {
    if (bulk_)
        bulk_->finish();
    else if (bulkUpdate_)
        bulkUpdate_->finish();
}

void TableWriter::finishBulk() {
    // Both members are emptied before anything is sent, so an error from either finish still
    // leaves this writer with no bulk open.
    std::unique_ptr<BulkWriter> bulk = std::move(bulk_), update = std::move(bulkUpdate_);
    if (bulk) bulk->finish();
    if (update) update->finish();
}

qint64 TableWriter::insert() {
    Statement& q = statementFor(Kind::Insert);
    bindSet(q);
    step(q);
    const qint64 rowid = q.lastInsertRowid();
    q.reset();
    return rowid;
}

// Binds the fields set, in declared order as the statement lists them, and
// forgets them in the same walk.
const QString& TableWriter::fitting(int field, const QString& text) const {
    const int width = width_[size_t(field)];
    // size() counts UTF-16 units, never fewer than the characters, so a text within the width by
    // units needs no conversion. With width 10, nine letters and one emoji are 11 units but 10
    // characters, and pass.
    if (width > 0 && text.size() > width) {
        const qsizetype length = text.toUcs4().size();  // the server counts characters
        if (length > width)
            throw ValueTooLong(
                QStringLiteral("o campo %1 da tabela %2 tem %3 caracteres, e a coluna do banco de "
                               "dados aceita no máximo %4 (\"%5\")")
                    .arg(decl_.fields[field].name, decl_.tableFile)
                    .arg(length)
                    .arg(width)
                    .arg(text));
    }
    return text;
}

template <typename Target>
int TableWriter::bindSet(Target& q) {
    int p = 0;
    for (size_t i = 0; i < values_.size(); ++i) {
        if (key_[i] != '1') continue;
        QVariant& v = values_[i];
        const FieldKind kind = decl_.fields[int(i)].kind;
        // Null is tested first: the conversions below would turn it into an empty text or 0.
        if (v.isNull())
            q.bindNull(p++);
        else if (kind == FieldKind::Text || kind == FieldKind::Memo)
            q.bindText(p++, fitting(int(i), v.toString()));
        else if (kind == FieldKind::Float)
            q.bindDouble(p++, v.toDouble());
        else
            q.bind(p++, fieldcodec::toStored(kind, v));
        v = QVariant();
        key_[i] = '0';
    }
    return p;
}

void TableWriter::update(qint64 rowid) {
    if (key_.find('1') == std::string::npos) return;  // there is no UPDATE without a column to set
    Statement& q = statementFor(Kind::Update);
    q.bind(bindSet(q), rowid);
    step(q);
    q.reset();
}

}  // namespace rp
