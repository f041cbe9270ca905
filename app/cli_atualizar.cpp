#include "app/cli.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "review/postingrun.h"

namespace rp::cli {

// "Atualizar" on the orders the last "gerar" staged: the same posting run as
// the received-orders window, with the code given as the box would hold it.
int atualizar(Context& ctx, const QStringList& args) {
    if (args.size() != 1) {
        ctx.err() << QStringLiteral("uso: receber-pedidos [--config ARQUIVO] atualizar VENDEDOR") << Qt::endl;
        return 2;
    }
    if (args.first().isEmpty()) {
        ctx.err() << QStringLiteral("Vendedor Não Informado!") << Qt::endl;
        return 1;
    }
    const QString representante = repcode::normalize(args.first());
    try {
        const PostingRun::Result result = PostingRun(ctx.tabelas()).run(representante);
        ctx.out() << QStringLiteral("Atualização Concluida!") << Qt::endl;
        if (result.orders == 0)
            ctx.out() << QStringLiteral("Nenhum pedido recebido para atualizar.") << Qt::endl;
        else if (result.orders == 1)
            ctx.out() << QStringLiteral("1 pedido atualizado: ") << result.firstCode << Qt::endl;
        else
            ctx.out() << result.orders << QStringLiteral(" pedidos atualizados: ") << result.firstCode
                      << QStringLiteral(" a ") << result.lastCode << Qt::endl;
        return 0;
    } catch (const Error& e) {
        ctx.err() << e.text() << Qt::endl;
        return 1;
    }
}

}  // namespace rp::cli
