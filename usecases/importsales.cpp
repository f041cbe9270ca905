/*
 * Runs an import under the run journal's recorder, and afterwards brings the window's cursors in
 * line with the tables it wrote. importSales() works without the cursors and returns their new
 * places in its outcome; the caller passes these to reloadAfterImport().
 */
#include "usecases/importsales.h"

#include <exception>

#include "data/windowcursors.h"
#include "import/importrun.h"

namespace rp::usecase {

ImportOutcome importSales(DatabaseRegistry& databases, DatabaseRegistry* journal, const QString& pasta,
                          const ImportRequest& request) {
    ImportRun run(databases, pasta, request.status);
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
            // With no callback, or when it answers false, the refusal itself is thrown on to the
            // recorder. After true the same import is started again with discarding on; a second
            // refusal would not be caught here and ends the run.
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
    // Places are taken only from a run that found files; otherwise they stay empty and
    // reloadAfterImport() moves nothing.
    if (outcome.found) outcome.places = run.cursorPlaces();
    return outcome;
}

void reloadAfterImport(WindowCursors& tabelas, const ImportRun::CursorPlaces& places) {
    for (Cursor* written : {&tabelas.Importa, &tabelas.Pedidos, &tabelas.Itens, &tabelas.Clientes})
        written->reloadLater();
    if (!places.linesFilter.isEmpty()) {
        Cursor& importa = tabelas.Importa;
        // The filter is switched off while its text changes and on again after, so the new text is
        // applied as a whole.
        importa.setFiltered(false);
        importa.setFilter(places.linesFilter);
        importa.setFiltered(true);
    }
    // A failure here is swallowed so that the company's cursor below still gets its turn.
    try {
        if (places.selectorFiltered) {
            Cursor& dados = tabelas.DadosSeletor;
            dados.setFiltered(false);
            dados.open();
            dados.setFilter(QStringLiteral("RECEBE='S'"));
            dados.setFiltered(true);
        }
    } catch (const std::exception&) {
    }
    if (places.company.isEmpty()) return;
    Cursor& empresa = tabelas.wwtbl_clientes;
    try {
        // Closed before its database name changes, then opened on the new company. An empty
        // company returns above and leaves the cursor where it was.
        empresa.close();
        empresa.setDatabaseName(places.company);
        empresa.open();
    } catch (const std::exception&) {
    }
}

}  // namespace rp::usecase
