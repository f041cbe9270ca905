#pragma once

#include "reports/receivedordersreport.h"

namespace rp {

class WindowCursors;

// The synthetic report: one line per staged order. Keeps its own sales-rep cursor.
class TRelSintetico : public ReceivedOrdersReport {
public:
    explicit TRelSintetico(DatabaseRegistry& databases);  // opens Vendedores (throws DatabaseError)
    // As start-up and the window hand their tables over: only their registry
    // is used, the report reads through cursors of its own.
    explicit TRelSintetico(WindowCursors& tabelas);

    ReportDocument layout(const QString& representante, const QDateTime& agora) override;
    QString kind() const override { return QStringLiteral("sintetico"); }
    QString caption() const override { return QStringLiteral("Relação dos Pedidos Recebidos - Sintético"); }
};

}  // namespace rp
