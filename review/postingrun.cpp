#include "review/postingrun.h"

#include "data/errors.h"

namespace rp {
// PLACEHOLDER: replaced by the posting work.
PostingRun::PostingRun(Tabelas& t) : tabelas_(t) {}
PostingRun::Result PostingRun::run(const QString&) { throw Error(QStringLiteral("PLACEHOLDER")); }
}  // namespace rp
