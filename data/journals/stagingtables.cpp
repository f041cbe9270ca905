/*
 * Gives an import run its own writers for the three staging tables, together with the steps that
 * empty them and a listing of the staged orders. The connection of Pedidos is kept, since the
 * listing and the clearing of the stored identities go through it.
 */
#include "data/journals/stagingtables.h"

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/journals/stagedorigin.h"
#include "data/tables/declarations.h"
#include "data/tables/tablewriter.h"

namespace rp {

StagingTables::StagingTables(DatabaseRegistry& databases)
    : connection_(databases.connection(decl::Pedidos().database)) {
    // In the order a run writes a record's rows, as its bulks want.
    importa_ = std::make_unique<TableWriter>(databases.connection(decl::Importa().database), decl::Importa(),
                                             decl::Importa().database);
    pedidos_ = std::make_unique<TableWriter>(connection_, decl::Pedidos(), decl::Pedidos().database);
    itens_ = std::make_unique<TableWriter>(databases.connection(decl::Itens().database), decl::Itens(),
                                           decl::Itens().database);
}

StagingTables::~StagingTables() = default;

// Items go before the orders and identities last; no transaction is opened here, so keeping the
// three steps together falls to the caller.
void StagingTables::emptyOrders() {
    itens_->emptyTable();
    pedidos_->emptyTable();
    stagedorigin::clear(connection_);
}

void StagingTables::emptyLines() {
    importa_->emptyTable();
}

void StagingTables::forEachOrder(const std::function<void(qint64 rowid, const QString& numero)>& order) {
    const TableWriter& w = *pedidos_;
    // The names come from the writer, so the listing follows its row identity and order.
    Statement& q = connection_.cached(
        QStringLiteral("SELECT %1, %2 FROM %3%4")
            .arg(w.rowId(), w.column(w.field(QStringLiteral("NUMERO"))), w.table(), w.orderBy()));
    q.reset();
    q.forEachRow([&](const Statement& row) { order(row.columnInt64(0), row.column(1).toString()); });
}

}  // namespace rp
