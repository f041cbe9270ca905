#pragma once

#include <QString>
#include <functional>

#include "data/base/status.h"
#include "data/journals/runjournal.h"
#include "import/importrun.h"

namespace rp {

class DatabaseRegistry;
class WindowCursors;

namespace usecase {

// What a "Gerar Vendas" run is asked to do and whom it tells.
struct ImportRequest {
    QString vendedor;        // the rep's code, padded to six characters
    QString arquivo;         // one named sales file of the rep; empty: the work folder's files
    bool descartar = false;  // empty a staging that holds orders not yet posted
    StatusFn status;         // each step's text
    ProgressFn progress;     // how far it has got; it may throw Interrupted to stop the run
    // Staged orders not yet posted stopped the run before it changed
    // anything: true discards them and imports again, false ends the run
    // with that refusal. It may instead throw an error of its own, which is
    // what the run journal then records. Unset: the refusal ends the run.
    std::function<bool(const UnpostedOrdersError&)> unposted;
    StatusFn journalWarning;  // a journal record that could not be written
};

struct ImportOutcome {
    bool found = false;              // false: the rep had no file to import
    RunRecord journal;               // what the run journal was given
    ImportRun::CursorPlaces places;  // where the window's cursors go after a run that staged
};

// "Gerar Vendas": the import run in the work folder `pasta`, on the
// databases of `databases` through statements of its own, recorded in the
// run journal of `journal` (null: none). What ends the run is recorded and
// thrown on (rp::Error, Interrupted).
ImportOutcome importSales(DatabaseRegistry& databases, DatabaseRegistry* journal, const QString& pasta,
                          const ImportRequest& request);

// The window's cursors after an import run, which wrote their tables past
// them, whatever its outcome: each table the run writes is read again when
// next used (a row left pending in them is dropped), and the cursors a run
// that staged would have left elsewhere are placed there (`places`; empty
// places move nothing). A cursor that cannot be placed is left closed.
void reloadAfterImport(WindowCursors& tabelas, const ImportRun::CursorPlaces& places = {});

}  // namespace usecase
}  // namespace rp
