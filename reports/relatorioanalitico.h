#pragma once

#include "reports/relatoriopedidos.h"

namespace rp {

// The analytic report: each staged order followed by its items. Keeps its own sales-rep cursor.
class TRelAnalitico : public RelatorioPedidos {
public:
    explicit TRelAnalitico(Tabelas& tabelas);  // opens Vendedores (throws DatabaseError)

    ReportDocument layout(const QString& representante, const QDateTime& agora) override;
};

}  // namespace rp
