#include "app/cli/cli.h"
#include "app/cli/progressline.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/repcode.h"
#include "data/journals/problemlist.h"
#include "data/journals/runjournal.h"
#include "data/journals/stagedset.h"
#include "posting/checkrun.h"
#include "posting/postingrun.h"
#include "usecases/check.h"
#include "usecases/poststaged.h"

namespace rp::cli {

namespace {

// The posted range as the completion message gives it.
QString postedText(const PostingRun::Result& result) {
    if (result.orders == 0) return QStringLiteral("Nenhum pedido atualizado.");
    if (result.orders == 1) return QStringLiteral("1 pedido atualizado: %1").arg(result.firstCode);
    return QStringLiteral("%1 pedidos atualizados: %2 a %3")
        .arg(result.orders)
        .arg(result.firstCode, result.lastCode);
}

}  // namespace

// "Atualizar" on the orders the last "gerar" staged: the same posting run as
// the received-orders window, with the code given as the box would hold it.
// The problems the check finds are listed first; orders already posted are
// skipped and listed.
int atualizar(Context& ctx, const Arguments& args) {
    const bool onlyClean = args.isSet(QStringLiteral("somente-sem-problemas"));
    const RepArgument rep = repArgument(ctx, args);
    if (!rep.ok()) return rep.exitCode;
    const QString& representante = rep.code;
    return reportErrors(ctx, [&] {
        DatabaseRegistry& databases = ctx.runDatabases();
        stagedset::requireOwner(databases.connection(QStringLiteral("RECEBER")), representante);
        // The check runs inside the posting, over the same reading of the
        // staged orders; its list comes out first, as the check's own would.
        CheckRun check(databases);
        const auto printProblems = [&] {
            check.lista().forEach([&](const Problema& p) {
                if (p.tipo != Problema::Tipo::JaAtualizado) ctx.out() << p.texto << '\n';
            });
        };

        ProgressLine progress(ctx.err(), ProgressUnit::Count);
        usecase::PostingRequest request;
        request.vendedor = representante;
        request.onlyClean = onlyClean;
        request.check = &check;
        request.progress = [&progress](const Progress& p) { progress.show(p); };
        request.journalWarning = [&](const QString& text) {
            progress.clear();
            ctx.err() << text << Qt::endl;
        };
        PostingRun::Result result;
        try {
            result = usecase::postStaged(databases, ctx.journalDatabases(), request).result;
        } catch (...) {
            // What the check found before the error is still worth seeing.
            progress.clear();
            printProblems();
            throw;
        }
        progress.clear();
        printProblems();
        for (const QString& line : result.skipped) ctx.out() << line << '\n';
        ctx.out() << QStringLiteral("Atualização Concluida!") << Qt::endl;
        if (result.orders == 0 && result.skipped.isEmpty() && result.held.isEmpty())
            ctx.out() << QStringLiteral("Nenhum pedido recebido para atualizar.") << Qt::endl;
        else
            ctx.out() << postedText(result) << Qt::endl;
        // Held back: still staged, for correction and a later "atualizar".
        if (!result.held.isEmpty())
            ctx.out() << result.heldText() << QStringLiteral(": ") << result.held.join(QStringLiteral(", "))
                      << Qt::endl;
        return kOk;
    });
}

// verificar VENDEDOR: every problem of the staged orders, one per line.
int verificar(Context& ctx, const Arguments& args) {
    const RepArgument rep = repArgument(ctx, args);
    if (!rep.ok()) return rep.exitCode;
    const QString& representante = rep.code;
    return reportErrors(ctx, [&] {
        // The staged orders' problems, once they are known to be this rep's,
        // listed from where the check wrote them as it found them.
        const usecase::CheckOutcome checked = usecase::check(ctx.runDatabases(), representante);
        const ProblemList& problemas = checked.problemas();
        problemas.forEach([&](const Problema& p) { ctx.out() << p.texto << '\n'; });
        const int staged = checked.staged;
        if (problemas.isEmpty()) {
            ctx.out() << QStringLiteral("%1 pedidos recebidos, nenhum problema encontrado.").arg(staged)
                      << Qt::endl;
            return kOk;
        }
        ctx.out()
            << QStringLiteral("%1 pedidos recebidos, %2 com problemas.").arg(staged).arg(problemas.pedidos())
            << Qt::endl;
        return kFound;
    });
}

}  // namespace rp::cli
