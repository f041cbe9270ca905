#pragma once

#include <QString>

#include "data/base/status.h"
#include "data/journals/runjournal.h"

namespace rp {

class DatabaseRegistry;
class ReceiveRun;

namespace usecase {

// What a "Receber" run is asked to do. How it shows its steps, its bytes and
// its waits is the ReceiveRun's, set up by the front end that made it.
struct ReceiveRequest {
    QString vendedor;    // the rep's code, padded to six characters; empty with todos
    bool todos = false;  // every rep with files on the server: one record without a rep
    // A name this machine cannot store stays on the server and is met by
    // every run: journalled once a day, not on every run of a timer.
    bool badNamesOncePerDay = false;
    // A run that received nothing, failed nothing and met no new name is no
    // event: the support log notes it and no record is written.
    bool recordOnlyNews = false;
    StatusFn journalWarning;  // a journal record that could not be written
};

struct ReceiveOutcome {
    int received = 0;      // files that arrived (those only archived now among them)
    bool failed = false;   // a file did not arrive: the run is a failed one
    bool recorded = true;  // false: nothing new, and only news are recorded
    RunRecord journal;     // what the run journal was given (or would have been)
};

// "Receber": runs `receive` for the request's rep (or every rep) and records
// it in the run journal of `journal` (null: none). A file that did not
// arrive fails the record, with the run's summary. What ends the run is
// recorded and thrown on (rp::Error, Interrupted); the run's results and
// error details stay readable on `receive` either way.
ReceiveOutcome receive(ReceiveRun& receive, DatabaseRegistry* journal, const ReceiveRequest& request);

}  // namespace usecase
}  // namespace rp
