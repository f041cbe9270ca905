#include "reports/relatorioanalitico.h"

#include "data/cursor.h"
#include "data/errors.h"

namespace rp {
// PLACEHOLDER: replaced by the reports work.
struct TRelAnalitico::Impl {};
TRelAnalitico::TRelAnalitico(Tabelas&) {}
TRelAnalitico::~TRelAnalitico() = default;
void TRelAnalitico::preview(const QString&, QWidget*) { throw Error(QStringLiteral("PLACEHOLDER")); }
void TRelAnalitico::writePdf(const QString&, const QString&) { throw Error(QStringLiteral("PLACEHOLDER")); }
Cursor& TRelAnalitico::Vendedores() { throw Error(QStringLiteral("PLACEHOLDER")); }
}  // namespace rp
