#pragma once

#include "reports/relatoriopedidos.h"

namespace rp {

// The analytic report: each staged order followed by its items. Keeps its own sales-rep cursor.
class TRelAnalitico : public RelatorioPedidos {
public:
    explicit TRelAnalitico(Tabelas& tabelas);  // opens Vendedores (throws DatabaseError)

    ReportDocument layout(const QString& representante, const QDateTime& agora) override;
    QString kind() const override { return QStringLiteral("analitico"); }
    QString caption() const override { return QStringLiteral("Relação dos Pedidos Recebidos - Analítico"); }
};

}  // namespace rp
