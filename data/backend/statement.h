#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rp {

class Connection;
class PgStatement;

// One prepared statement on a connection: SQLite's own, or a PostgreSQL one
// that gives the same values (see PgStatement). Parameters are '?' marks.
// The cursors run every row operation through these: binding by position
// through Qt's SQL layer costs more than the insert itself.
class Statement {
public:
    Statement() = default;
    Statement(Connection& connection, const QString& sql);  // throws DatabaseError
    Statement(sqlite3* db, const QString& sql);             // throws DatabaseError
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds by position from 0: QString -> text, double -> real, integers -> integer,
    // QByteArray -> blob, null -> NULL.
    void bind(int index, const QVariant& value);
    // The same for a value of known type, without going through QVariant.
    void bindText(int index, const QString& text);
    void bindDouble(int index, double value);
    void bindInt64(int index, qint64 value);
    void bindNull(int index);
    void bindBytes(int index, const QByteArray& bytes);
    // Runs one step: true when a row is there to read. Throws DatabaseError with SQLite's message.
    bool step();
    void reset();  // ends the statement (releases its read lock) and clears the bindings

    // Runs a statement that returns no rows, then resets it, also on error.
    void execute();
    // The first column of the first row (null when there is none), then resets.
    QVariant scalar();
    // Calls row for each row, then resets the statement, also on error.
    void forEachRow(const std::function<void(const Statement&)>& row);

    QVariant column(int index) const;  // text as QString, real as double, integer as qint64, blob, or null
    qint64 columnInt64(int index) const;
    qint64 lastInsertRowid() const;
    QString errorText() const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::string> held_;  // UTF-8 texts bound without a copy, one buffer per parameter
    std::unique_ptr<PgStatement> pg_;
    std::string pgText_;  // a text being bound, converted to UTF-8 (PostgreSQL copies it)
};

}  // namespace rp
