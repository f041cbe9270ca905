#pragma once

#include <QString>
#include <functional>

#include "data/base/status.h"
#include "data/journals/runjournal.h"

namespace rp {

class DatabaseRegistry;
class Tabelas;
class UnpostedOrdersError;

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
    bool found = false;  // false: the rep had no file to import
    RunRecord journal;   // what the run journal was given
};

// "Gerar Vendas": the import run in the work folder `pasta`, recorded in the
// run journal of `journal` (null: none). What ends the run is recorded and
// thrown on (rp::Error, Interrupted).
ImportOutcome importSales(Tabelas& tabelas, DatabaseRegistry* journal, const QString& pasta,
                          const ImportRequest& request);

}  // namespace usecase
}  // namespace rp
