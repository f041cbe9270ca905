/*
 * Runs a receive, for one rep or for all, and decides what of it is worth a journal record. A run
 * that throws is recorded with all its lines and thrown on. Otherwise warnings about bad file
 * names already journalled today can be left out, and a run with no news can go unrecorded. The
 * caller keeps the ReceiveRun, whose results are read here after it ends.
 */
#include "usecases/receive.h"

#include <QDate>
#include <QSet>
#include <algorithm>

#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"
#include "receive/receiverun.h"

namespace rp::usecase {

namespace {

// The journal lines of today's receive runs, on every machine of the office.
// Nothing when the journal cannot be read (a name is then said again).
QSet<QString> saidToday(DatabaseRegistry* databases) {
    QSet<QString> lines;
    if (!databases) return lines;
    try {
        RunJournal::Filter filter;
        filter.comando = QStringLiteral("receber");
        filter.desde = QDate::currentDate();
        // Lines are pooled from today's "receber" records of every rep, so a name reported in one
        // run counts as said for the others.
        for (const RunRecord& run : RunJournal(databases->connection(QStringLiteral("PEDIDOS"))).list(filter))
            for (const QString& line : run.detalhes) lines.insert(line);
    } catch (const std::exception&) {
        qCInfo(lcReceive).noquote()
            << QStringLiteral("Histórico de hoje não lido: %1").arg(errorMessage(std::current_exception()));
    }
    return lines;
}

bool isBadNameLine(const ReceiveRun& receive, const QString& line) {
    return std::any_of(receive.results().begin(), receive.results().end(),
                       [&](const ReceiveRun::FileResult& r) {
                           // The warning is built again from each result and compared as whole
                           // text, so a line counts only when it matches exactly.
                           return !r.badName.isEmpty() && ReceiveRun::badNameLine(r.name, r.badName) == line;
                       });
}

}  // namespace

ReceiveOutcome receive(ReceiveRun& receive, DatabaseRegistry* journal, const ReceiveRequest& request) {
    RunRecorder recorder(journal, QStringLiteral("receber"), request.todos ? QString() : request.vendedor,
                         request.journalWarning);
    ReceiveOutcome outcome;
    try {
        if (request.todos)
            receive.runAll();
        else
            receive.run(request.vendedor);
    } catch (...) {
        recorder.record().detalhes = receive.journalLines();
        // Recorded as any run's end is (failed, or stopped with its text), and thrown on.
        recorder([] { throw; });
    }
    // Read before this run is recorded, so its own lines cannot pass for earlier ones. Without the
    // option the set is empty and no line is dropped.
    const QSet<QString> earlier = request.badNamesOncePerDay ? saidToday(journal) : QSet<QString>();
    bool newWarning = false;
    QStringList lines;
    for (const QString& line : receive.journalLines()) {
        const bool badName = isBadNameLine(receive, line);
        // A bad name warned of in the morning is dropped in the afternoon and does not set
        // newWarning; a name first seen then is kept and does. Lines of other kinds are kept even
        // when repeated.
        if (badName && earlier.contains(line)) continue;
        if (badName) newWarning = true;
        lines << line;
    }
    recorder.record().detalhes = lines;
    for (const ReceiveRun::FileResult& r : receive.results())
        if (r.arrived()) ++outcome.received;
    outcome.failed = receive.failedCount() > 0;
    // All four must hold to skip the record: a single file received, a failure or a new warning is
    // enough to have it written.
    if (request.recordOnlyNews && outcome.received == 0 && !outcome.failed && !newWarning) {
        qCInfo(lcReceive).noquote() << QStringLiteral("Nada novo no servidor: %1").arg(receive.summary());
        outcome.recorded = false;
    } else {
        // Files can fail without an exception; the run is then recorded as failed, with the
        // summary as its text.
        recorder.finish(!outcome.failed, outcome.failed ? receive.summary() : QString());
    }
    outcome.journal = recorder.record();
    return outcome;
}

}  // namespace rp::usecase
