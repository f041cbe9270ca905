#include "app/cli.h"
#include "app/settings.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "data/tabelas.h"
#include "import/importrun.h"

namespace rp::cli {

namespace {

QString counted(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

}  // namespace

// "Gerar Vendas" without the window: the same import run, its status texts
// one per line, then the staged orders as the received-orders window would
// list them (number, date, client, total, city) and how many items they hold.
int gerar(Context& ctx, const QStringList& args) {
    if (args.size() != 1) {
        ctx.err() << QStringLiteral("uso: receber-pedidos [--config ARQUIVO] gerar VENDEDOR") << Qt::endl;
        return 2;
    }
    if (args.first().isEmpty()) {
        ctx.err() << QStringLiteral("Clique em Receber para Selecionar o Vendedor") << Qt::endl;
        return 1;
    }
    const QString code = repcode::normalize(args.first());
    try {
        Tabelas& t = ctx.tabelas();
        ImportRun run(t, ctx.settings().pasta(),
                      [&ctx](const QString& text) { ctx.out() << text << Qt::endl; });
        if (!run.run(code)) return 0;

        Cursor& pedidos = t.Pedidos;
        int orders = 0;
        int items = 0;
        for (pedidos.first(); !pedidos.eof(); pedidos.next()) {
            ctx.out() << pedidos.text(QStringLiteral("NUMERO")) << '\t'
                      << pedidos.text(QStringLiteral("DATA")) << '\t'
                      << pedidos.text(QStringLiteral("NOMECLIENTE")).trimmed() << '\t'
                      << pedidos.displayTextAt(pedidos.recNo(), QStringLiteral("VLTOTAL")) << '\t'
                      << pedidos.text(QStringLiteral("CIDADE")).trimmed() << Qt::endl;
            ++orders;
            items += t.Itens.recordCount();  // the order's items, through the link
        }
        ctx.out() << counted(orders, "pedido recebido", "pedidos recebidos") << ", "
                  << counted(items, "item", "itens") << Qt::endl;
        return 0;
    } catch (const Error& e) {
        ctx.err() << e.text() << Qt::endl;
        return 1;
    }
}

}  // namespace rp::cli
