#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "data/tables/tabledecl.h"

namespace rp {

class DatabaseRegistry;

// The staged orders read straight from the staging tables, in the order the
// received-orders window lists them, each with the items its link shows, in
// the link's order: one statement of its own for all of them (no window's
// cursor is read or moved), and never more than one order's items held at a time.
class StagedOrders {
public:
    // The fields to read of each order and of each item.
    StagedOrders(DatabaseRegistry& databases, const QStringList& orderFields, const QStringList& itemFields);

    // One row, with the values the cursor would give for the fields read.
    class Row {
    public:
        const QVariant& value(int field) const { return values_[field]; }
        QString text(int field) const;   // as Cursor::text
        double number(int field) const;  // as Cursor::number
        bool isNull(int field) const { return values_[field].isNull(); }
        qint64 rowId() const { return rowid_; }

        // The order as the device sent it (with readOrigin()); known is
        // false for an order stored without it.
        struct Origin {
            bool known = false;
            QString numero, data, cliente;  // data as YYYY-MM-DD, '' for none
            bool edited = false;
        };
        const Origin& origin() const { return origin_; }

    private:
        friend class StagedOrders;
        const TableDecl* decl_ = nullptr;
        qint64 rowid_ = -1;
        Origin origin_;
        QVector<QVariant> values_;  // logical values, declared order; only the fields read
    };

    // Each order also gives its origin (Row::origin).
    void readOrigin() { withOrigin_ = true; }

    // How many orders are staged (the window's list, whatever its filter).
    int count();

    // A field's position, for Row; throws DatabaseError when it is not declared.
    int orderField(const QString& name) const;
    int itemField(const QString& name) const;

    // Calls fn for each staged order, with its position in the list.
    void forEach(const std::function<void(int index, const Row& order, const QVector<Row>& items)>& fn);

    // The same orders a batch at a time (the last one may be shorter), for a
    // run that asks the back office about a batch's codes in a few statements
    // rather than about each order's: what it holds is one batch, whatever
    // the staged set's size.
    struct Order {
        int index = 0;
        Row order;
        QVector<Row> items;
    };
    using Batch = QVector<Order>;
    void forEachBatch(int size, const std::function<void(const Batch& batch)>& fn);

private:
    DatabaseRegistry& databases_;
    QVector<int> orderColumns_, itemColumns_;  // declared positions read
    QVector<int> link_;                        // the order's fields the items are linked by
    bool withOrigin_ = false;
};

}  // namespace rp
