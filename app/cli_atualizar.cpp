#include "app/cli.h"

namespace rp::cli {
// PLACEHOLDER: replaced by the work that builds this command.
int atualizar(Context& ctx, const QStringList&) {
    ctx.err() << "PLACEHOLDER" << Qt::endl;
    return 1;
}
}  // namespace rp::cli
