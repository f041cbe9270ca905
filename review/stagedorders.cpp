/*
 * Reads the staged orders and their items with two SELECTs and hands each order, together with its
 * items, to a callback. The constructor turns field names into declaration indexes, and forEach
 * selects just those columns and decodes them into Rows. The Pedidos and Itens cursors supply only
 * their declarations and connections here; the rows come from the statements.
 */
#include "review/stagedorders.h"

#include "data/databases.h"
#include "data/errors.h"
#include "data/fieldcodec.h"
#include "data/sqltext.h"
#include "data/statement.h"
#include "data/tabelas.h"
#include "data/tablesql.h"

namespace rp {

namespace {

// An unknown name throws here, so a negative index never reaches the column lists or a Row.
int declared(const TableDecl& decl, const QString& name) {
    const int i = decl.fieldIndex(name);
    if (i < 0) throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(name, decl.name));
    return i;
}

QString columnList(const TableSql& sql, const QVector<int>& fields) {
    QStringList columns;
    for (int f : fields) columns << sql.column(f);
    return columns.join(QStringLiteral(", "));
}

}  // namespace

// The index is the field's place in the table declaration, as orderField returns it, not its place
// in the requested list. A field that was not selected holds an empty QVariant.
QString StagedOrders::Row::text(int field) const {
    return fieldcodec::toText(decl_->fields[field], values_[field]);
}

double StagedOrders::Row::number(int field) const {
    return fieldcodec::toNumber(decl_->fields[field].kind, values_[field]);
}

StagedOrders::StagedOrders(Tabelas& tabelas, const QStringList& orderFields, const QStringList& itemFields)
    : t_(tabelas) {
    const TableDecl& pedidos = t_.Pedidos.decl();
    const TableDecl& itens = t_.Itens.decl();
    for (const QString& f : orderFields) orderColumns_ << declared(pedidos, f);
    // The link fields are selected even when the caller did not ask for them, because forEach
    // binds their values to find the items. With requested indexes 4 and 2 and a link field 0,
    // orderColumns_ becomes 4, 2, 0.
    for (const QString& f : itens.masterFields) {
        const int i = declared(pedidos, f);
        link_ << i;
        if (!orderColumns_.contains(i)) orderColumns_ << i;
    }
    for (const QString& f : itemFields) itemColumns_ << declared(itens, f);
}

int StagedOrders::orderField(const QString& name) const {
    return declared(t_.Pedidos.decl(), name);
}

int StagedOrders::itemField(const QString& name) const {
    return declared(t_.Itens.decl(), name);
}

void StagedOrders::forEach(const std::function<void(int, const Row&, const QVector<Row>&)>& fn) {
    Cursor& pedidos = t_.Pedidos;
    Cursor& itens = t_.Itens;
    Connection& orderConnection = pedidos.connection();
    Connection& itemConnection = itens.connection();
    const TableSql orderSql(pedidos.decl(), orderConnection.storedTableName(pedidos.decl().tableName()));
    const TableSql itemSql(itens.decl(), itemConnection.storedTableName(itens.decl().tableName()));

    // The orders as the cursor lists them: its order, then rowid.
    Statement& orders = orderConnection.cached(
        QStringLiteral("SELECT %1 FROM %2%3")
            .arg(columnList(orderSql, orderColumns_), orderSql.table(), orderSql.orderBy()));
    // An order's items as the link shows them: equal link values (IS, so
    // that no value matches no value), in the item cursor's order.
    QStringList where;
    // Placeholders follow linkFields() while the binding follows link_, built from masterFields,
    // so both lists must pair up position by position.
    for (int f : itemSql.linkFields()) where << itemSql.column(f) + QStringLiteral(" IS ?");
    // With no item fields requested, rowid keeps the SELECT valid and still yields one Row per
    // item, so items can be counted.
    Statement& items = itemConnection.cached(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
            .arg(itemColumns_.isEmpty() ? QStringLiteral("rowid") : columnList(itemSql, itemColumns_),
                 itemSql.table(), where.join(QStringLiteral(" AND ")), itemSql.orderBy()));

    Row order;
    order.decl_ = &pedidos.decl();
    order.values_ = QVector<QVariant>(pedidos.decl().fields.size());
    QVector<Row> rows;
    Row item;
    item.decl_ = &itens.decl();
    item.values_ = QVector<QVariant>(itens.decl().fields.size());
    int index = 0;
    orders.reset();
    orders.forEachRow([&](const Statement& o) {
        // Result column c belongs to declared field f: with columns 4, 2, 0, column 2 fills
        // values_[0].
        for (int c = 0; c < orderColumns_.size(); ++c) {
            const int f = orderColumns_[c];
            order.values_[f] = fieldcodec::fromStored(pedidos.decl().fields[f].kind, o.column(c));
        }
        rows.clear();
        // The same statement runs again for each order, so it is rewound before new link values
        // are bound.
        items.reset();
        for (int l = 0; l < link_.size(); ++l)
            items.bind(l,
                       fieldcodec::toStored(pedidos.decl().fields[link_[l]].kind, order.values_[link_[l]]));
        items.forEachRow([&](const Statement& i) {
            for (int c = 0; c < itemColumns_.size(); ++c) {
                const int f = itemColumns_[c];
                item.values_[f] = fieldcodec::fromStored(itens.decl().fields[f].kind, i.column(c));
            }
            rows.append(item);
        });
        // order and rows are reused for the next order, so a callback must copy whatever it keeps.
        // An order without items arrives with an empty vector.
        fn(index++, order, rows);
    });
}

}  // namespace rp
