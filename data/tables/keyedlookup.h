#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "data/tables/tabledecl.h"

namespace rp {

class Connection;

// What a table holds for many codes at once: a few codes per statement,
// each compared by the database itself exactly as a look-up of that one code
// would compare it (`key = ?`, so the column's padding and collation rules
// apply as they would there), the first row in the table's order winning.
// Across a network that is one round trip for a batch of codes instead of
// one per code.
class KeyedLookup {
public:
    // valueFields: the fields read of the row found, in this order.
    KeyedLookup(Connection& connection, const TableDecl& decl, const QString& databaseName,
                const QString& keyField, const QStringList& valueFields = {});

    // Asks for every code not asked yet (since the last forget()).
    void load(const QStringList& codes);
    // Whether asking for a batch's codes ahead saves anything: on a server
    // it saves a round trip a code; SQLite is in this process, and a code is
    // best asked for when it is first needed.
    bool batches() const;
    // Whether the code was found, after load(); a code never loaded is not known.
    bool knows(const QString& code) const;
    // The values of the row found (declared order of valueFields, logical
    // values as a cursor reads them), or null when there is none.
    const QVector<QVariant>* values(const QString& code) const;
    bool asked(const QString& code) const { return found_.contains(code); }
    // The row found is also told by its identity, for a run that then
    // changes it (asked before the first load()).
    void readRowIds() { rowIds_ = true; }
    // The identity of the row found, after load() with readRowIds(); -1 when there is none.
    qint64 rowId(const QString& code) const;
    // Drops what was learnt, so that memory stays what one batch needs.
    void forget() { found_.clear(); }
    // The same once more than `entries` codes are known: a cache as large
    // as a batch needs, without asking again about codes seen a moment ago.
    void forgetBeyond(int entries);

    // Codes per statement: large enough to make a batch a few round trips,
    // small enough to stay far below any database's parameter limit.
    static constexpr int kPerStatement = 100;

private:
    void ask(const QStringList& asked);
    // On a server: every code in one statement, as an array of the key
    // column's own type.
    void askAll(const QStringList& asked);

    Connection& connection_;
    const TableDecl& decl_;
    QString table_, key_, order_, rowIdColumn_;
    QString keyType_;  // on a server, the key column's type without its length; empty when unknown
    bool rowIds_ = false;
    QStringList columns_;
    QVector<int> fields_;
    struct Found {
        bool found = false;
        qint64 rowid = -1;
        QVector<QVariant> values;
    };
    QHash<QString, Found> found_;
};

}  // namespace rp
