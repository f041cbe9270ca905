/*
 * Reads the staged orders and their items in one pass over a joined, ordered SELECT. The
 * constructor turns field names into declared positions; forEach() builds its column list from
 * those positions, decodes each result row by the same layout, and hands an order over once the
 * next order's first row, or the end, shows that its items are complete. forEachBatch() is built
 * on forEach() and copies the orders into groups. The order and item list given to a forEach()
 * callback are reused for the next order, so a callback must copy what it keeps.
 */
#include "data/journals/stagedorders.h"

#include "data/backend/databases.h"
#include "data/backend/sqltext.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/tables/declarations.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/schema.h"
#include "data/tables/tablesql.h"

namespace rp {

namespace {

// Throws instead of passing on -1, so every position kept by StagedOrders is a valid index into
// the declared fields.
int declared(const TableDecl& decl, const QString& name) {
    const int i = decl.fieldIndex(name);
    if (i < 0) throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(name, decl.name));
    return i;
}

}  // namespace

// The field is a declared position, not its place among the fields asked for. A declared field
// that was not read holds a null value here, as if the column were empty.
QString StagedOrders::Row::text(int field) const {
    return fieldcodec::toText(decl_->fields[field], values_[field]);
}

double StagedOrders::Row::number(int field) const {
    return fieldcodec::toNumber(decl_->fields[field].kind, values_[field]);
}

StagedOrders::StagedOrders(DatabaseRegistry& databases, const QStringList& orderFields,
                           const QStringList& itemFields)
    : databases_(databases) {
    const TableDecl& pedidos = decl::Pedidos();
    const TableDecl& itens = decl::Itens();
    for (const QString& f : orderFields) orderColumns_ << declared(pedidos, f);
    // The link fields are read even when the caller did not ask for them, but not twice. With
    // order fields A, B and link fields B, C, orderColumns_ becomes A, B, C and link_ holds the
    // positions of B and C.
    for (const QString& f : itens.masterFields) {
        const int i = declared(pedidos, f);
        link_ << i;
        if (!orderColumns_.contains(i)) orderColumns_ << i;
    }
    for (const QString& f : itemFields) itemColumns_ << declared(itens, f);
}

// Counts the order table alone, so orders without items are included, just as the LEFT JOIN in
// forEach() includes them.
int StagedOrders::count() {
    const TableDecl& pedidos = decl::Pedidos();
    Connection& c = databases_.connection(pedidos.database);
    const TableSql sql(pedidos, schema::checkStoredTable(c, pedidos, pedidos.database));
    return int(c.cached(QStringLiteral("SELECT count(*) FROM %1").arg(sql.table())).scalar().toLongLong());
}

int StagedOrders::orderField(const QString& name) const {
    return declared(decl::Pedidos(), name);
}

int StagedOrders::itemField(const QString& name) const {
    return declared(decl::Itens(), name);
}

void StagedOrders::forEach(const std::function<void(int, const Row&, const QVector<Row>&)>& fn) {
    const TableDecl& orderDecl = decl::Pedidos();
    const TableDecl& itemDecl = decl::Itens();
    Connection& orderConnection = databases_.connection(orderDecl.database);
    Connection& itemConnection = databases_.connection(itemDecl.database);
    const TableSql orderSql(orderDecl,
                            schema::checkStoredTable(orderConnection, orderDecl, orderDecl.database));
    const TableSql itemSql(itemDecl, schema::checkStoredTable(itemConnection, itemDecl, itemDecl.database));

    Row order;
    order.decl_ = &orderDecl;
    // One slot for each declared field, read or not, so that values can be indexed by declared
    // position.
    order.values_ = QVector<QVariant>(orderDecl.fields.size());
    Row item;
    item.decl_ = &itemDecl;
    item.values_ = QVector<QVariant>(itemDecl.fields.size());
    QVector<Row> rows;
    const int originColumns = withOrigin_ ? 5 : 0;
    // Fills the one shared order row. first is the column after the two row IDs; being a copy, it
    // can be moved past the origin columns here without affecting the caller.
    auto readOrder = [&](const Statement& s, int first) {
        order.rowid_ = s.columnInt64(0);
        if (withOrigin_) {
            Row::Origin& o = order.origin_;
            // The origin comes through a LEFT JOIN, so a null PEDIDO means no origin was recorded.
            // All five fields are assigned for each order, so nothing of the previous one remains.
            o.known = !s.column(first).isNull();
            o.numero = s.column(first + 1).toString();
            o.data = s.column(first + 2).toString();
            o.cliente = s.column(first + 3).toString();
            o.edited = s.columnInt64(first + 4) != 0;
            first += originColumns;
        }
        for (int c = 0; c < orderColumns_.size(); ++c) {
            const int f = orderColumns_[c];
            order.values_[f] = fieldcodec::fromStored(orderDecl.fields[f].kind, s.column(first + c));
        }
    };
    auto readItem = [&](const Statement& s, int first) {
        // With no field to read, the rows only count: each is the same empty row, shared.
        if (itemColumns_.isEmpty()) {
            rows.append(item);
            return;
        }
        // Filled in place: one allocation a row, no copy.
        rows.append(Row());
        Row& row = rows.last();
        row.decl_ = &itemDecl;
        row.values_.resize(itemDecl.fields.size());
        for (int c = 0; c < itemColumns_.size(); ++c) {
            const int f = itemColumns_[c];
            row.values_[f] = fieldcodec::fromStored(itemDecl.fields[f].kind, s.column(first + c));
        }
    };
    // An order's items as the link shows them: equal link values (IS, so
    // that no value matches no value), in the item cursor's order.
    QStringList link;
    // Pairs link fields by position: the item table's list must follow the same order as
    // masterFields, from which link_ was built.
    for (int l = 0; l < link_.size(); ++l)
        link << QStringLiteral("i.%1 IS p.%2")
                    .arg(itemSql.column(itemSql.linkFields()[l]), orderSql.column(link_[l]));
    // The order of this list is the layout readOrder() and readItem() count on: two row IDs, the
    // five origin columns if asked for, the order fields, then the item fields. With the origin
    // and two order fields, the order fields are at 7 and 8 and the items start at 9.
    QStringList columns = {QStringLiteral("p.rowid"), QStringLiteral("i.rowid")};
    if (withOrigin_)
        columns << QStringLiteral("o.PEDIDO") << QStringLiteral("o.NUMERO") << QStringLiteral("o.DATA")
                << QStringLiteral("o.CLIENTE") << QStringLiteral("o.EDITADO");
    for (int f : orderColumns_) columns << QStringLiteral("p.") + orderSql.column(f);
    for (int f : itemColumns_) columns << QStringLiteral("i.") + itemSql.column(f);
    // Depends on the exact leading text and on ", " between terms; a term with a comma of its own,
    // such as f(a, b), would be cut in two.
    auto qualified = [](const QString& orderBy, const QString& alias) {
        // " ORDER BY a, b, rowid" -> "alias.a, alias.b, alias.rowid"
        QStringList parts = orderBy.mid(QStringLiteral(" ORDER BY ").size()).split(QStringLiteral(", "));
        for (QString& p : parts) p.prepend(alias + QLatin1Char('.'));
        return parts.join(QStringLiteral(", "));
    };

    // Both tables are in the staging database: one statement gives each
    // order followed by its items, in the grid's order (the two tables'
    // indexes give it without a sort).
    if (&orderConnection != &itemConnection)
        throw DatabaseError(QStringLiteral("Pedidos e itens recebidos em bancos de dados diferentes"));
    // The orders' sort keys must come before the items' and tell every order apart, because the
    // loop below takes a change of row ID as the start of a new order. %7 is the optional origin
    // join and is empty without it.
    Statement& q = orderConnection.cached(
        QStringLiteral("SELECT %1 FROM %2 AS p %7LEFT JOIN %3 AS i ON %4 ORDER BY %5, %6")
            .arg(columns.join(QStringLiteral(", ")), orderSql.table(), itemSql.table(),
                 link.join(QStringLiteral(" AND ")), qualified(orderSql.orderBy(), QStringLiteral("p")),
                 qualified(itemSql.orderBy(), QStringLiteral("i")),
                 withOrigin_ ? QStringLiteral("LEFT JOIN RP_PEDIDOS_ORIGEM AS o ON o.PEDIDO = p.rowid ")
                             : QString()));
    int index = 0;
    qint64 current = 0;
    // Marks that an order is being gathered. current alone could not say so, since its starting 0
    // might be a real row ID.
    bool any = false;
    q.reset();
    q.forEachRow([&](const Statement& s) {
        const qint64 rowid = s.columnInt64(0);
        if (!any || rowid != current) {
            // The finished order goes out before rows and order are overwritten. For result rows
            // (7, item 1), (7, item 2), (9, no item), order 7 is delivered with two items when the
            // third row arrives, and order 9 with none after the loop.
            if (any) fn(index++, order, rows);
            any = true;
            current = rowid;
            rows.clear();
            readOrder(s, 2);
        }
        if (s.column(1).isNull()) return;  // an order without items
        readItem(s, 2 + originColumns + int(orderColumns_.size()));
    });
    // No later row announces the end of the last order. With nothing staged, fn is not called at
    // all.
    if (any) fn(index++, order, rows);
}

void StagedOrders::forEachBatch(int size, const std::function<void(const Batch&)>& fn) {
    Batch batch;
    batch.reserve(size);
    forEach([&](int index, const Row& order, const QVector<Row>& items) {
        // Copies are needed because forEach() reuses its rows; Qt's implicit sharing keeps them
        // cheap until one side changes.
        batch.append(Order{index, order, items});
        if (batch.size() < size) return;
        fn(batch);
        batch.clear();
    });
    // Five orders with a size of 2 give batches of 2, 2 and 1. An empty batch is never delivered.
    if (!batch.isEmpty()) fn(batch);
}

}  // namespace rp
