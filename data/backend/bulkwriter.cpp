/*
 * Writes rows one at a time through a single interface with two paths behind it, chosen in the
 * constructor by whether the connection has a PostgreSQL link. Without one, binds go straight to a
 * cached statement and add executes it. With one, binds fill a text buffer per column, and add
 * hands the finished row to the link, which decides when to send it. A caller binds the columns,
 * calls add and repeats; columns left unbound on the link path are null in that row.
 */
#include "data/backend/bulkwriter.h"

#include <QStringEncoder>
#include <charconv>

#include "data/backend/bindvalue.h"
#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"

namespace rp {

// The row being bound, as parallel vectors with one entry per column: the value's text or bytes,
// whether it is null, and whether it is binary. The table handle comes from the link and is given
// back to it in the destructor.
struct BulkWriter::PgRows {
    PgLink* link = nullptr;
    PgLink::BulkTable* table = nullptr;
    std::vector<std::string> values;
    std::vector<char> null, binary;
};

BulkWriter::BulkWriter(Connection& connection, const QString& table, const QStringList& columns,
                       const QString& label)
    : connection_(connection), label_(label.isEmpty() ? table : label), columns_(int(columns.size())) {
    if (PgLink* link = connection.pg()) {
        pg_ = std::make_unique<PgRows>();
        pg_->link = link;
        pg_->table = link->openBulk(table, columns, label_);
        pg_->values.resize(size_t(columns_));
        pg_->null.assign(size_t(columns_), 1);
        pg_->binary.assign(size_t(columns_), 0);
        return;
    }
    QStringList marks;
    for (int i = 0; i < columns_; ++i) marks << QStringLiteral("?");
    // The statement belongs to the connection's cache, so only a pointer is kept. It may have been
    // used before, hence the reset before the first bind.
    insert_ = &connection.cached(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    insert_->reset();
}

// One column more than the list, for the key. With columns A and B the SQL becomes SET A = ?, B =
// ? WHERE key = ?, so the new values are indexes 0 and 1 and the key is index 2.
BulkWriter::BulkWriter(Connection& connection, const QString& table, const QStringList& columns,
                       const ByKey& key, const QString& label)
    : connection_(connection), label_(label.isEmpty() ? table : label), columns_(int(columns.size()) + 1) {
    if (PgLink* link = connection.pg()) {
        pg_ = std::make_unique<PgRows>();
        pg_->link = link;
        pg_->table = link->openBulkUpdate(table, columns, key.column, label_);
        pg_->values.resize(size_t(columns_));
        pg_->null.assign(size_t(columns_), 1);
        pg_->binary.assign(size_t(columns_), 0);
        return;
    }
    insert_ = &connection.cached(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                     .arg(table, columns.join(QStringLiteral(" = ?, ")), key.column));
    insert_->reset();
}

BulkWriter::~BulkWriter() {
    if (pg_) {
        // Rows still waiting stay with the connection: its next statement or
        // the commit sends them, a rollback drops them.
        pg_->link->releaseBulk(pg_->table);
    } else if (insert_) {
        insert_->reset();
    }
}

void BulkWriter::check(int index) const {
    if (index < 0 || index >= columns_)
        throw DatabaseError(QStringLiteral("Parâmetro %1 fora da instrução").arg(index + 1));
}

void BulkWriter::bind(int index, const QVariant& value) {
    bindValue(*this, index, value);
}

void BulkWriter::bindText(int index, const QString& text) {
    if (!pg_) return insert_->bindText(index, text);
    check(index);
    // One encoder per thread avoids building it for every value; Stateless keeps anything from
    // carrying over from one text to the next.
    static thread_local QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    std::string& b = pg_->values[size_t(index)];
    // Grows to the encoder's upper bound, writes in place, then shrinks to the bytes produced. The
    // string keeps its capacity, so later rows seldom allocate.
    b.resize(size_t(utf8.requiredSpace(text.size())));
    b.resize(size_t(utf8.appendToBuffer(b.data(), text) - b.data()));
    pg_->null[size_t(index)] = 0;
    pg_->binary[size_t(index)] = 0;
}

namespace {
template <typename Number>
void numberText(std::string& out, Number value) {
    // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
    // and a 64-bit integer needs at most 20, so 32 suffice.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    out.assign(text, size_t(end - text));
}
}  // namespace

void BulkWriter::bindDouble(int index, double value) {
    if (!pg_) return insert_->bindDouble(index, value);
    check(index);
    numberText(pg_->values[size_t(index)], value);
    pg_->null[size_t(index)] = 0;
    pg_->binary[size_t(index)] = 0;
}

void BulkWriter::bindInt64(int index, qint64 value) {
    if (!pg_) return insert_->bindInt64(index, value);
    check(index);
    numberText(pg_->values[size_t(index)], value);
    pg_->null[size_t(index)] = 0;
    pg_->binary[size_t(index)] = 0;
}

void BulkWriter::bindNull(int index) {
    if (!pg_) return insert_->bindNull(index);
    check(index);
    // The old text stays in values; the null flag is what marks it as not applying.
    pg_->null[size_t(index)] = 1;
    pg_->binary[size_t(index)] = 0;
}

void BulkWriter::bindBytes(int index, const QByteArray& bytes) {
    if (!pg_) return insert_->bindBytes(index, bytes);
    check(index);
    pg_->values[size_t(index)].assign(bytes.constData(), size_t(bytes.size()));
    pg_->null[size_t(index)] = 0;
    pg_->binary[size_t(index)] = 1;
}

void BulkWriter::add() {
    if (pg_) {
        pg_->link->addBulkRow(pg_->table, pg_->values, pg_->null, pg_->binary);
        // Marks every column null again so that a value from this row cannot slip into the next.
        // The strings are kept for their storage.
        std::fill(pg_->null.begin(), pg_->null.end(), 1);
        return;
    }
    try {
        insert_->execute();
    } catch (const DatabaseError& e) {
        // Adds the label to the message, since the statement's error need not say which table was
        // being written.
        throw DatabaseError(QStringLiteral("%1: %2").arg(label_, e.text()));
    }
}

void BulkWriter::finish() {
    // Flushes the link, not just this writer's table. On the other path each row was already
    // executed by add, so nothing is waiting.
    if (pg_) pg_->link->flush();
}

}  // namespace rp
