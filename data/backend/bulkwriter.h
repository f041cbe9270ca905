#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

namespace rp {

class Connection;
class Statement;

// Many rows of one table and a fixed list of its columns, for a run that
// writes thousands of them and reads none back before its next statement.
// On SQLite each row is one step of a prepared insert. On PostgreSQL the rows
// wait in the connection and go together by COPY, whose row triggers and
// checks fire as for any insert; into a table with a rule on insert, which
// COPY skips, through a session table and a plain INSERT … SELECT. They are sent before the connection's next
// statement of any kind, at the commit, at finish() and every few megabytes (the first table's, once there
// are enough for a COPY, stream into it as they are added); the tables go in the order their
// writers were opened, so a run that opens its writers in the order it writes a record's rows (the items,
// then the order, then its journal row) has every row of an earlier table on the server before a later
// table's row written after it. An error may then come from a later statement or the commit; it names the
// writer's label either way.
class BulkWriter {
public:
    // table and columns as SQL spells them (quoted where they need it);
    // label: what an error names (a table file). Throws DatabaseError.
    BulkWriter(Connection& connection, const QString& table, const QStringList& columns,
               const QString& label);
    // Changes to existing rows, in bulk the same way: each row binds the new
    // values of columns and then, as its last column, the key (the row's
    // identity) of the row it changes. Triggers and rules see plain updates.
    struct ByKey {
        QString column;  // as SQL spells it
    };
    BulkWriter(Connection& connection, const QString& table, const QStringList& columns, const ByKey& key,
               const QString& label);
    ~BulkWriter();
    BulkWriter(const BulkWriter&) = delete;
    BulkWriter& operator=(const BulkWriter&) = delete;

    int columnCount() const { return columns_; }

    // Binds column index (from 0) of the next row, as Statement does.
    void bind(int index, const QVariant& value);
    void bindText(int index, const QString& text);
    void bindDouble(int index, double value);
    void bindInt64(int index, qint64 value);
    void bindNull(int index);
    void bindBytes(int index, const QByteArray& bytes);

    // The row bound is written (or waits); the next row starts with every column null.
    void add();
    // Sends every row waiting on the connection now.
    void finish();

private:
    void check(int index) const;

    Connection& connection_;
    QString label_;
    int columns_ = 0;
    Statement* insert_ = nullptr;  // SQLite: the connection's prepared insert (or update)
    struct PgRows;
    std::unique_ptr<PgRows> pg_;  // PostgreSQL: the row being bound and the link's table
};

}  // namespace rp
