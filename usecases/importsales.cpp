#include "usecases/importsales.h"

#include "import/importrun.h"

namespace rp::usecase {

ImportOutcome importSales(Tabelas& tabelas, DatabaseRegistry* journal, const QString& pasta,
                          const ImportRequest& request) {
    ImportRun run(tabelas, pasta, request.status);
    if (request.progress) run.setProgress(request.progress);
    run.setDiscard(request.descartar);
    RunRecorder recorder(journal, QStringLiteral("gerar"), request.vendedor, request.journalWarning);
    ImportOutcome outcome;
    outcome.found = recorder([&] {
        bool found = true;
        try {
            if (!request.arquivo.isEmpty())
                run.runFile(request.vendedor, request.arquivo);
            else
                found = run.run(request.vendedor);
        } catch (const UnpostedOrdersError& e) {
            if (!request.unposted || !request.unposted(e)) throw;
            run.setDiscard(true);
            if (!request.arquivo.isEmpty())
                run.runFile(request.vendedor, request.arquivo);
            else
                found = run.run(request.vendedor);
        }
        recorder.record().detalhes =
            found ? run.journalLines() : QStringList{QStringLiteral("Arquivos do Vendedor Não Encontrados")};
        return found;
    });
    outcome.journal = recorder.record();
    return outcome;
}

}  // namespace rp::usecase
