/*
 * Runs a posting under the run journal's recorder and returns its result together with the record.
 * The optional progress and check are handed to the run only when the request has them.
 */
#include "usecases/poststaged.h"

namespace rp::usecase {

PostingOutcome postStaged(DatabaseRegistry& databases, DatabaseRegistry* journal,
                          const PostingRequest& request) {
    RunRecorder recorder(journal, QStringLiteral("atualizar"), request.vendedor, request.journalWarning);
    PostingOutcome outcome;
    outcome.result = recorder([&] {
        PostingRun run(databases);
        if (request.progress) run.setProgress(request.progress);
        if (request.check) run.setCheck(request.check);
        run.setOnlyClean(request.onlyClean);
        PostingRun::Result r = run.run(request.vendedor);
        // Set only once the run has returned: a posting that throws leaves before this line, and
        // its record gets no details from here.
        recorder.record().detalhes = r.journalLines();
        return r;
    });
    outcome.journal = recorder.record();
    return outcome;
}

}  // namespace rp::usecase
