#include "app/cli/cli.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/installation.h"
#include "data/journals/stagedorigin.h"

namespace rp::cli {

// migrar: the program's own tables, added where they are missing; the
// back-office and staging tables are never changed.
int migrar(Context& ctx, const Arguments& args) {
    if (!args.positional.isEmpty()) {
        ctx.err() << args.usage << Qt::endl;
        return kUsage;
    }
    return reportErrors(ctx, [&] {
        DatabaseRegistry* databases = ctx.journalDatabases();
        if (!databases) throw Error(QStringLiteral("Bancos de dados não disponíveis"));
        const QStringList created = installation::migrate(*databases);
        for (const QString& line : created)
            ctx.out() << QStringLiteral("Tabela criada: ") << line << Qt::endl;
        ctx.out() << (created.isEmpty() ? QStringLiteral("Nada a fazer: as tabelas do programa já existem.")
                                        : QStringLiteral("Migração concluída."))
                  << Qt::endl;
        // Orders staged before the program kept who sent them, and as what,
        // cannot be posted: say so now rather than at the next "atualizar".
        const QString staged =
            stagedorigin::notPostableReason(databases->connection(QStringLiteral("RECEBER")));
        if (!staged.isEmpty()) ctx.out() << staged << Qt::endl;
        return kOk;
    });
}

}  // namespace rp::cli
