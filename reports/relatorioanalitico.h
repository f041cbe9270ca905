#pragma once

#include "reports/receivedordersreport.h"

namespace rp {

class WindowCursors;

// The analytic report: each staged order followed by its items. Keeps its own sales-rep cursor.
class TRelAnalitico : public ReceivedOrdersReport {
public:
    explicit TRelAnalitico(DatabaseRegistry& databases);  // opens Vendedores (throws DatabaseError)
    // As start-up and the window hand their tables over: only their registry
    // is used, the report reads through cursors of its own.
    explicit TRelAnalitico(WindowCursors& tabelas);

    ReportDocument layout(const QString& representante, const QDateTime& agora) override;
    QString kind() const override { return QStringLiteral("analitico"); }
    QString caption() const override { return QStringLiteral("Relação dos Pedidos Recebidos - Analítico"); }
};

}  // namespace rp
