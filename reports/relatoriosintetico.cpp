#include "reports/relatoriosintetico.h"

#include "data/cursor.h"
#include "data/errors.h"

namespace rp {
// PLACEHOLDER: replaced by the reports work.
struct TRelSintetico::Impl {};
TRelSintetico::TRelSintetico(Tabelas&) {}
TRelSintetico::~TRelSintetico() = default;
void TRelSintetico::preview(const QString&, QWidget*) { throw Error(QStringLiteral("PLACEHOLDER")); }
void TRelSintetico::writePdf(const QString&, const QString&) { throw Error(QStringLiteral("PLACEHOLDER")); }
Cursor& TRelSintetico::Vendedores() { throw Error(QStringLiteral("PLACEHOLDER")); }
}  // namespace rp
