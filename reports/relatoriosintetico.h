#pragma once

#include "reports/relatoriopedidos.h"

namespace rp {

// The synthetic report: one line per staged order. Keeps its own sales-rep cursor.
class TRelSintetico : public RelatorioPedidos {
public:
    explicit TRelSintetico(Tabelas& tabelas);  // opens Vendedores (throws DatabaseError)

    ReportDocument layout(const QString& representante, const QDateTime& agora) override;
    QString kind() const override { return QStringLiteral("sintetico"); }
    QString caption() const override { return QStringLiteral("Relação dos Pedidos Recebidos - Sintético"); }
};

}  // namespace rp
