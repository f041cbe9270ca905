#include "app/cli.h"
#include "app/settings.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "data/runjournal.h"
#include "receive/receivecommand.h"

namespace rp::cli {

// receber VENDEDOR: the "Receber" button without the window.
int receber(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Uso: receber-pedidos [--config ARQUIVO] receber VENDEDOR");
    if (args.size() != 1) {
        ctx.err() << usage << Qt::endl;
        return kUsage;
    }
    if (args.at(0).isEmpty()) {
        ctx.out() << "Vendedor Não Informado!" << Qt::endl;
        return kError;
    }
    if (!validRep(ctx, args.at(0), usage)) return kUsage;
    const QString code = repcode::normalize(args.at(0));
    RunRecorder journal(ctx.journalDatabases(), QStringLiteral("receber"), code,
                        [&ctx](const QString& text) { ctx.err() << text << Qt::endl; });
    return reportErrors(ctx, [&] {
        Settings& settings = ctx.settings();
        ReceiveCommand command([&settings] { return settings.conexao(); }, settings.pasta(),
                               [&ctx](const QString& text) { ctx.out() << text << Qt::endl; });
        journal([&] {
            try {
                command.run(code);
            } catch (...) {
                journal.record().detalhes = command.journalLines();
                throw;
            }
            journal.record().detalhes = command.journalLines();
        });
        return kOk;
    });
}

}  // namespace rp::cli
