#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace rp {

class Connection;
class DatabaseRegistry;
class TableWriter;

// The staging tables (Importa, Pedidos and Itens, in RECEBER) as the import
// run fills them: through writers and statements of its own, never through
// the cursors the windows show, so that a run moves nothing a window shows
// and leaves nothing half-filled in them. The windows read the tables again
// after a run.
class StagingTables {
public:
    // Checks the stored tables as a cursor's open does; throws DatabaseError.
    explicit StagingTables(DatabaseRegistry& databases);
    ~StagingTables();
    StagingTables(const StagingTables&) = delete;
    StagingTables& operator=(const StagingTables&) = delete;

    Connection& connection() { return connection_; }
    TableWriter& importa() { return *importa_; }
    TableWriter& pedidos() { return *pedidos_; }
    TableWriter& itens() { return *itens_; }

    // Every staged item and order, with the orders' identities kept beside them.
    void emptyOrders();
    // The lines of the file imported before.
    void emptyLines();
    // Each staged order's row identity and NUMERO, in the cursor's order.
    void forEachOrder(const std::function<void(qint64 rowid, const QString& numero)>& order);

private:
    Connection& connection_;
    std::unique_ptr<TableWriter> importa_, pedidos_, itens_;
};

}  // namespace rp
