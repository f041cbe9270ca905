#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rp {

// One prepared SQLite statement on a connection's handle. The cursors run
// every row operation through these: binding by position through Qt's SQL
// layer costs more than the insert itself.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);  // throws DatabaseError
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
};

}  // namespace rp
