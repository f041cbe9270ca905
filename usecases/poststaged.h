#pragma once

#include <QString>

#include "data/base/status.h"
#include "data/journals/runjournal.h"
#include "posting/postingrun.h"

namespace rp {

class DatabaseRegistry;
class CheckRun;

namespace usecase {

// What an "Atualizar" run is asked to do and whom it tells.
struct PostingRequest {
    QString vendedor;  // the rep's code as the code box holds it
    // Only the orders without problems; the others stay staged for correction.
    bool onlyClean = false;
    // The check run inside the posting, over the same reading of the staged
    // orders, its list left for the caller to show; null: none (onlyClean
    // needs one).
    CheckRun* check = nullptr;
    ProgressFn progress;      // the orders gone through
    StatusFn journalWarning;  // a journal record that could not be written
};

struct PostingOutcome {
    PostingRun::Result result;
    RunRecord journal;  // what the run journal was given
};

// "Atualizar": the posting run over `databases`, recorded in the run journal
// of `journal` (null: none). What ends the run is recorded and thrown on; nothing is
// posted then.
PostingOutcome postStaged(DatabaseRegistry& databases, DatabaseRegistry* journal,
                          const PostingRequest& request);

}  // namespace usecase
}  // namespace rp
