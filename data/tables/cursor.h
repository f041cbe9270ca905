#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "data/backend/rowholder.h"
#include "data/tables/tabledecl.h"

namespace rp {

class Connection;
class DatabaseRegistry;

// A named cursor over one table: the operations every command uses.
//
// Order: the declared order fields, then insertion order (rowid). The visible
// rows are those that pass the filter (FIELD='value', exact and case-sensitive)
// and the master link. Values are always bound as parameters.
//
// Pending rows: a row being appended or edited is stored by post(). Moving
// away from it (first, next, last, moveTo, locate, append, a filter change)
// stores it first when any of its fields was set, and drops it otherwise;
// close() drops it.
class Cursor : public QObject, public RowHolder {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };

    Cursor(const TableDecl& decl, DatabaseRegistry& databases, QObject* parent = nullptr);
    ~Cursor() override;

    const TableDecl& decl() const { return decl_; }
    QString name() const { return decl_.name; }

    // Opening checks that the stored table has every declared field with a
    // compatible kind (and the indexes declared as required); throws DatabaseError naming them.
    // The rows are read when first used.
    void open();  // no effect when already open
    void close();
    bool active() const;
    State state() const;

    // Only while closed: the next open uses it (an alias or a directory).
    void setDatabaseName(const QString& name);
    QString databaseName() const;
    Connection& connection() const;  // only while open

    // Master link as declared (masterFields of the master, detailFields here).
    // The detail follows every move of the master to the first matching row.
    void setMaster(Cursor* master);
    Cursor* master() const { return master_; }

    void first();
    void next();
    void last();
    bool eof() const;   // empty view, or next() found no following row
    int recordCount();  // visible rows
    int recNo() const;  // position among the visible rows, from 0; -1 on an empty view
    void moveTo(int index);

    void append();
    void edit();
    void post();
    void cancel();
    void
    remove();  // delete the current row; moves to the following row, or the previous when it was the last

    // First visible row, in cursor order, whose field equals the text exactly.
    // Returns false and stays where it was when there is none.
    bool locate(const QString& field, const QString& value);

    void setFilter(const QString& expression);  // "TIPO='PED'"; throws on another form
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;

    // Deletes every row of the table, whatever the filter and the link show.
    void emptyTable();
    // Re-reads the visible rows (another writer, a rollback); stays on the same row when it is still there.
    void refresh() override;
    // The table was written past the cursor (a run storing thousands of rows
    // straight through statements): drops what it holds and reads the visible
    // rows again, from the first, when next used. A pending row is dropped.
    void reloadLater();

    // Current row (the pending one while appending or editing), by field name.
    QString text(const QString& field) const;   // regional text form; "" for no value
    double number(const QString& field) const;  // no value gives 0
    qint32 integer(
        const QString& field) const;  // text fields are parsed ("'%s' is not a valid integer value")
    bool isNull(const QString& field) const;
    QVariant value(
        const QString& field) const;  // as stored (QString, double, qint64, QDate, bool, QByteArray) or null

    void setText(const QString& field,
                 const QString& text);  // cut to width; "" into number/date stores no value
    void setNumber(const QString& field, double value);
    void setInteger(const QString& field, qint64 value);
    void setNull(const QString& field);
    void setValue(const QString& field, const QVariant& value);  // of the field's kind

    // Rows appended from now on stay where they were entered (after the
    // others, in the order entered) instead of moving to their place in the
    // cursor order, through edits and re-reads, until releaseAppended() (or
    // close, or emptyTable). For a grid, whose new row must not jump away.
    void setKeepAppendedInPlace(bool keep);
    // Puts the rows kept so back in the cursor order (the current row stays current).
    void releaseAppended();

    // The row identity of the current stored row; -1 on an empty view or a row being appended.
    qint64 rowId() const;

    // Called once post() has stored a pending row (inserted: a new one; the
    // cursor stands on it) and once remove() has deleted one: what the
    // program keeps beside a table follows its rows. May throw; the row
    // stays stored or deleted.
    struct RowHooks {
        std::function<void(qint64 rowid, bool inserted)> stored;
        std::function<void(qint64 rowid)> removed;
    };
    void setRowHooks(RowHooks hooks);

    // Rows by position without moving the cursor (grids, reports).
    QVariant valueAt(int index, const QString& field) const;
    QString textAt(int index, const QString& field) const;
    QString displayTextAt(int index, const QString& field) const;  // through the display format

signals:
    void moved();        // the current row changed (a move, a post, a delete, a refresh)
    void rowsChanged();  // the set of visible rows changed

private:
    struct Impl;
    const TableDecl& decl_;
    DatabaseRegistry& databases_;
    Cursor* master_ = nullptr;
    RowHooks hooks_;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
