#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/base/errors.h"
#include "data/tables/tabledecl.h"
#include "data/tables/tablesql.h"

namespace rp {

class BulkWriter;
class Connection;

// A text longer than its column on the server; the text names the field, the
// table, the length and the limit, and the caller adds whose value it is.
class ValueTooLong : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};
class Statement;

// Writes rows of a declared table straight through prepared statements, for
// the runs that store thousands of rows and never show them while they do:
// no row list, no position, field names resolved to positions once. Values
// go through the same conversions as a cursor's (cut to width, regional
// numbers and dates, "" into a number or date stores no value), and, as with
// a cursor, only the fields set are written: the others keep the column's
// default on insert and their value on update.
class TableWriter {
public:
    // Checks the stored table as a cursor's open does (databaseName, the alias
    // or folder, names it in the message); throws DatabaseError.
    TableWriter(Connection& connection, const TableDecl& decl, const QString& databaseName);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    const TableDecl& decl() const { return decl_; }
    // The field's position, for the setters; throws DatabaseError when it is not declared.
    int field(const QString& name) const;

    void setText(int field, const QString& text);
    void setNumber(int field, double value);
    void setNull(int field);
    // The value set since the last insert or update, as a cursor holds it.
    const QVariant& value(int field) const { return values_[size_t(field)]; }
    QString text(int field) const;

    // Stores the fields set as a new row and returns its rowid; the next row starts empty.
    qint64 insert();
    // Rows in bulk (BulkWriter) that set exactly these fields: for a run
    // that adds many rows and needs none of their identities. Open the
    // writers of a run in the order it writes a record's rows.
    void openBulk(const QVector<int>& fields);
    // Stores the fields set, which must be the bulk's, as a new row (or the
    // row waits to go with others); the next row starts empty.
    void add();
    // Changes in bulk to rows whose identity the run knows, each setting
    // exactly these fields: an update a row, sent as BulkWriter sends rows.
    void openBulkUpdate(const QVector<int>& fields);
    // Stores the fields set, which must be the bulk update's, into an existing
    // row (or the change waits to go with others); the next row starts empty.
    void addUpdate(qint64 rowid);
    // Sends every row waiting on the connection now, the bulks staying open:
    // an error of the rows sent is then this call's, not a later statement's.
    void flushBulk();
    // Sends what waits and closes the bulk (and the bulk update).
    void finishBulk();
    // Stores the fields set into an existing row; the next row starts empty.
    void update(qint64 rowid);
    // Forgets the fields set.
    void clear();
    // Deletes every row of the table (no bulk open meanwhile).
    void emptyTable();

    // The stored table's name, quoted for SQL, its order clause (" ORDER BY …, rowid") and row identity.
    const QString& table() const { return sql_->table(); }
    const QString& column(int field) const { return sql_->column(field); }
    const QString& orderBy() const { return sql_->orderBy(); }
    const QString& rowId() const { return sql_->rowId(); }

private:
    // Runs q once; a failure names the table file. The statement stays bound on success.
    void step(Statement& q) const;
    enum class Kind { Insert, Add, Update };
    Statement& statementFor(Kind kind);
    template <typename Target>
    int bindSet(Target& q);
    const QString& fitting(int field, const QString& text) const;

    Connection& connection_;
    const TableDecl& decl_;
    std::optional<TableSql> sql_;
    std::vector<QVariant> values_;  // logical values, declared order
    std::string key_;               // '1' for each field set since the last row
    QVector<bool> set_;             // the same, for making a statement
    struct Last {
        std::string key;
        Statement* statement = nullptr;
    };
    Last last_[3];
    std::unordered_map<std::string, Statement*> statements_[3];  // by Kind; owned by the connection
    std::unique_ptr<BulkWriter> bulk_;
    std::vector<int> width_;  // the server column's width in characters, 0 for none
    std::string bulkKey_;     // the fields the bulk writes, as key_
    std::unique_ptr<BulkWriter> bulkUpdate_;
    std::string bulkUpdateKey_;  // the fields the bulk update writes
};

}  // namespace rp
