/*
 * Gives one statement interface over two databases: when pg_ is set, calls are forwarded to it,
 * and otherwise they go to the sqlite3 statement. Parameters are bound from index 0, step() moves
 * to each row, column() reads it, and reset() makes the statement ready to be bound and run again.
 * forEachRow() wraps the stepping and the reset, and execute() and scalar() are built on it.
 * Failures in SQLite are thrown as DatabaseError.
 */
#include "data/backend/statement.h"

#include <sqlite3.h>

#include <QStringEncoder>
#include <charconv>
#include <utility>

#include "data/backend/bindvalue.h"
#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/backend/sqliteerror.h"
#include "data/base/errors.h"

namespace rp {

Statement::Statement(Connection& connection, const QString& sql) {
    if (connection.isPostgres())
        pg_ = std::make_unique<PgStatement>(*connection.pg(), sql);
    else
        *this = Statement(connection.handle(), sql);
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // Both texts are read before the finalize, while the handle still describes this failure.
        const QString text = errorText();
        const QString described = sqliteerror::describe(db_);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        // A damaged file fails already here; the statement text would only hide why.
        throw DatabaseError(described.isEmpty() ? QStringLiteral("%1: %2").arg(text, sql) : described);
    }
    // One buffer per parameter, made now: a short text lives inside its
    // string, so the vector must never move them once bound.
    held_.resize(size_t(sqlite3_bind_parameter_count(stmt_)));
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// The source is left with null handles, so its destructor finalizes nothing. Moving held_ hands
// over the vector's storage without moving its strings, so the pointers SQLite has to bound texts
// stay valid.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      held_(std::move(other.held_)),
      pg_(std::move(other.pg_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held until now is finalized first, or its handle would be lost.
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        held_ = std::move(other.held_);
        pg_ = std::move(other.pg_);
    }
    return *this;
}

void Statement::bind(int index, const QVariant& value) {
    bindValue(*this, index, value);
}

void Statement::bindText(int index, const QString& text) {
    // The database keeps UTF-8: convert here, with Qt's vectorised encoder,
    // into a buffer that only ever grows (no allocation once it holds the
    // longest text, and nothing to clear between rows). SQLite reads the
    // parameter's own buffer; PostgreSQL copies the text, so one buffer serves.
    static thread_local QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // A negative index turns into a huge unsigned number and is refused here as well.
    if (!pg_ && size_t(index) >= held_.size())
        throw DatabaseError(QStringLiteral("Parâmetro %1 fora da instrução").arg(index + 1));
    std::string& b = pg_ ? pgText_ : held_[size_t(index)];
    const size_t room = size_t(utf8.requiredSpace(text.size()));
    if (b.size() < room) b.resize(room);
    // The buffer's size is only room; the text's length is the distance to end. After a long text,
    // a short one leaves old bytes behind it, which are not bound.
    const char* end = utf8.appendToBuffer(b.data(), text);
    if (pg_) return pg_->bindUtf8(index, b.data(), size_t(end - b.data()));
    // SQLITE_STATIC means that SQLite makes no copy: the buffer must stay unchanged until the
    // parameter is bound again or reset() clears it. SQLite counts parameters from 1, hence index
    // + 1.
    if (sqlite3_bind_text(stmt_, index + 1, b.data(), int(end - b.data()), SQLITE_STATIC) != SQLITE_OK)
        throw DatabaseError(errorText());
}

void Statement::bindBytes(int index, const QByteArray& bytes) {
    if (pg_) return pg_->bindBinary(index, bytes);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, since the caller's array may be gone
    // before step().
    if (sqlite3_bind_blob(stmt_, index + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        throw DatabaseError(errorText());
}

namespace {
// A number as PostgreSQL reads it: the shortest text that reads back as the same value.
template <typename Number>
void bindNumberText(PgStatement& statement, int index, Number value) {
    // Enough for any value: a 64-bit integer takes at most 20 characters and the shortest form of
    // a double at most 24, so the conversion cannot run out of room.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    statement.bindUtf8(index, text, size_t(end - text));
}
}  // namespace

void Statement::bindDouble(int index, double value) {
    if (pg_) return bindNumberText(*pg_, index, value);
    if (sqlite3_bind_double(stmt_, index + 1, value) != SQLITE_OK) throw DatabaseError(errorText());
}

void Statement::bindInt64(int index, qint64 value) {
    if (pg_) return bindNumberText(*pg_, index, value);
    if (sqlite3_bind_int64(stmt_, index + 1, value) != SQLITE_OK) throw DatabaseError(errorText());
}

void Statement::bindNull(int index) {
    if (pg_) return pg_->bindNull(index);
    if (sqlite3_bind_null(stmt_, index + 1) != SQLITE_OK) throw DatabaseError(errorText());
}

bool Statement::step() {
    if (pg_) return pg_->step();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Read before the reset below, so that the texts describe the failed step.
    const QString text = errorText();
    const QString described = sqliteerror::describe(db_);
    sqlite3_reset(stmt_);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw DatabaseError(
            QStringLiteral("Registro ou tabela bloqueado por outro programa; tente de novo em instantes (%1)")
                .arg(text));
    throw DatabaseError(described.isEmpty() ? text : described);
}

void Statement::execute() {
    // Any rows the statement returns are read and dropped, so it runs to its end and is reset.
    forEachRow([](const Statement&) {});
}

QVariant Statement::scalar() {
    QVariant value;
    bool first = true;
    forEachRow([&](const Statement& row) {
        // Only the first row counts, but the others are still stepped through. Without rows the
        // result is an invalid QVariant, which a null in the column gives too.
        if (first) value = row.column(0);
        first = false;
    });
    return value;
}

void Statement::forEachRow(const std::function<void(const Statement&)>& row) {
    try {
        while (step()) row(*this);
    } catch (...) {
        // The reset happens on errors as well, including those thrown by the callback; an
        // unfinished SQLite statement would keep its read lock. Since it clears the bindings,
        // parameters must be bound again before the next run.
        reset();
        throw;
    }
    reset();
}

void Statement::reset() {
    if (pg_) return pg_->reset();
    if (!stmt_) return;
    // sqlite3_reset() returns the previous step's error again, already thrown by step(), so its
    // result is ignored.
    sqlite3_reset(stmt_);
    // This drops SQLite's pointers into held_; the buffers keep their size for the next texts.
    sqlite3_clear_bindings(stmt_);
}

QVariant Statement::column(int index) const {
    if (pg_) return pg_->column(index);
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(stmt_, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, index);
        case SQLITE_TEXT: {
            // The text is fetched before its size, so that the size is that of the UTF-8 form.
            // Passing the size keeps texts with a zero byte whole.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
            return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index));
        }
        case SQLITE_BLOB: {
            // A blob of no bytes comes as a null pointer with size 0, which gives an empty array.
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
            return QByteArray(data, sqlite3_column_bytes(stmt_, index));
        }
        default:
            return QVariant();
    }
}

qint64 Statement::columnInt64(int index) const {
    if (pg_) return pg_->columnInt64(index);
    // SQLite converts the value itself: a null reads as 0, so callers that must tell them apart
    // need column().
    return sqlite3_column_int64(stmt_, index);
}

qint64 Statement::lastInsertRowid() const {
    if (pg_) return pg_->lastInsertRowid();
    // SQLite keeps this per connection, not per statement, so it must be read before another
    // insert on the same handle.
    return sqlite3_last_insert_rowid(db_);
}

QString Statement::errorText() const {
    // A statement that was moved from has no handle to ask.
    if (!db_) return {};
    return QString::fromUtf8(sqlite3_errmsg(db_));
}

}  // namespace rp
