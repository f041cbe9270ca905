#include "app/cli.h"

namespace rp::cli {
// PLACEHOLDER: replaced by the work that builds this command.
int receber(Context& ctx, const QStringList&) {
    ctx.err() << "PLACEHOLDER" << Qt::endl;
    return 1;
}
}  // namespace rp::cli
