#include "app/cli.h"
#include "app/settings.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "receive/receivecommand.h"

namespace rp::cli {

// receber VENDEDOR: the "Receber" button without the window.
int receber(Context& ctx, const QStringList& args) {
    if (args.size() != 1) {
        ctx.err() << "Uso: receber-pedidos [--config ARQUIVO] receber VENDEDOR" << Qt::endl;
        return 2;
    }
    if (args.at(0).isEmpty()) {
        ctx.out() << "Vendedor Não Informado!" << Qt::endl;
        return 1;
    }
    const QString code = repcode::normalize(args.at(0));
    try {
        Settings& settings = ctx.settings();
        ReceiveCommand command([&settings] { return settings.conexao(); }, settings.pasta(),
                               [&ctx](const QString& text) { ctx.out() << text << Qt::endl; });
        command.run(code);
        return 0;
    } catch (const Error& e) {
        ctx.err() << e.text() << Qt::endl;
        return 1;
    }
}

}  // namespace rp::cli
