#include "import/importrun.h"

#include "data/errors.h"

namespace rp {
// PLACEHOLDER: replaced by the import work.
ImportRun::ImportRun(Tabelas& t, QString w, StatusFn s) : tabelas_(t), workFolder_(std::move(w)), status_(std::move(s)) {}
bool ImportRun::run(const QString&) { throw Error(QStringLiteral("PLACEHOLDER")); }
QStringList ImportRun::selectFiles(const QString&) const { return {}; }
void ImportRun::GeraTXT(const QStringList&, const QString&) {}
}  // namespace rp
