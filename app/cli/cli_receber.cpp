#include <QDate>
#include <QSet>
#include <algorithm>

#include "app/cli/cli.h"
#include "app/cli/progressline.h"
#include "app/installation/settings.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"
#include "data/base/repcode.h"
#include "data/journals/runjournal.h"
#include "receive/receiverun.h"

namespace rp::cli {

namespace {

// The journal lines of today's receive runs, on every machine of the office:
// a name this machine cannot store is said once a day, not on every run of
// a timer. Nothing when the journal cannot be read (it is then said again).
QSet<QString> saidToday(DatabaseRegistry* databases) {
    QSet<QString> lines;
    if (!databases) return lines;
    try {
        RunJournal::Filter filter;
        filter.comando = QStringLiteral("receber");
        filter.desde = QDate::currentDate();
        for (const RunRecord& run : RunJournal(databases->connection(QStringLiteral("PEDIDOS"))).list(filter))
            for (const QString& line : run.detalhes) lines.insert(line);
    } catch (const std::exception&) {
        qCInfo(lcReceive).noquote()
            << QStringLiteral("Histórico de hoje não lido: %1").arg(errorMessage(std::current_exception()));
    }
    return lines;
}

}  // namespace

// receber VENDEDOR: the "Receber" button without the window.
// receber --todos: every rep whose files are on the server, in one run;
// quiet, as --quiet makes any receive: only the files received, warnings
// and errors are printed, and a run that found nothing prints nothing and
// leaves no journal record.
int receber(Context& ctx, const Arguments& args) {
    const QString& usage = args.usage;
    const bool todos = args.isSet(QStringLiteral("todos"));
    if (todos && !args.positional.isEmpty()) {
        ctx.err() << QStringLiteral("receber: informe VENDEDOR ou --todos, não os dois") << Qt::endl
                  << usage << Qt::endl;
        return kUsage;
    }
    if (!todos && args.positional.size() != 1) {
        ctx.err() << usage << Qt::endl;
        return kUsage;
    }
    if (!todos && !validRep(ctx, args.positional.at(0), usage)) return kUsage;
    const bool quiet = todos || ctx.quiet;
    // A run of every rep is one journal entry without a rep of its own; its
    // details name each file, and so each rep.
    const QString code = todos ? QString() : repcode::normalize(args.positional.at(0));
    ProgressLine progress(ctx.err(), ProgressUnit::Bytes);
    RunRecorder journal(ctx.journalDatabases(), QStringLiteral("receber"), code, [&](const QString& text) {
        progress.clear();
        ctx.err() << text << Qt::endl;
    });
    return reportErrors(ctx, [&] {
        // Gone before an error is printed.
        struct ClearAtEnd {
            ProgressLine& line;
            ~ClearAtEnd() { line.clear(); }
        } clearAtEnd{progress};
        Settings& settings = ctx.settings();
        // The receive says "Baixando" again once a file is in, for a status
        // line that the progress bar wrote over; printed, that would be the
        // same line twice. (Each try's failure is a line of its own.)
        QString lastStatus;
        StatusFn status;
        if (!quiet)
            status = [&](const QString& text) {
                if (text == lastStatus && text.startsWith(QStringLiteral("Baixando "))) return;
                lastStatus = text;
                progress.print(ctx.out(), text);
            };
        ReceiveRun command([&settings] { return settings.conexao(); }, settings.pasta(), status);
        if (!quiet) command.setProgress([&progress](const Progress& p) { progress.show(p); });
        // The words behind each short sentence go to standard error.
        const auto printDetails = [&] {
            progress.clear();
            for (const QString& d : command.errorDetails()) ctx.err() << d << Qt::endl;
        };
        try {
            if (todos)
                command.runAll();
            else
                command.run(code);
        } catch (...) {
            journal.record().detalhes = command.journalLines();
            printDetails();
            journal.finish(false, errorMessage(std::current_exception()));
            throw;
        }

        // A name that cannot be stored here stays on the server and is met
        // by every run: it is said (and journalled) once a day.
        const QSet<QString> earlier = saidToday(ctx.journalDatabases());
        QStringList lines;
        bool newWarning = false;
        for (const QString& line : command.journalLines()) {
            const bool badName = std::any_of(
                command.results().begin(), command.results().end(), [&](const ReceiveRun::FileResult& r) {
                    return !r.badName.isEmpty() && ReceiveRun::badNameLine(r.name, r.badName) == line;
                });
            if (badName && earlier.contains(line)) continue;
            if (badName) newWarning = true;
            lines << line;
        }
        journal.record().detalhes = lines;

        int received = 0;
        for (const ReceiveRun::FileResult& r : command.results()) {
            if (r.arrived()) ++received;
            if (!quiet) continue;
            if (r.arrived() && r.alreadyHere)
                ctx.out() << QStringLiteral("%1: arquivado no servidor (já recebido antes como %2)")
                                 .arg(r.name, r.localName)
                          << Qt::endl;
            else if (r.arrived() && r.localName != r.name)
                ctx.out() << QStringLiteral("%1: recebido, gravado como %2").arg(r.name, r.localName)
                          << Qt::endl;
            else if (r.arrived())
                ctx.out() << QStringLiteral("%1: recebido").arg(r.name) << Qt::endl;
            else if (!r.error.isEmpty())
                ctx.err() << QStringLiteral("Erro em %1: %2").arg(r.name, r.error) << Qt::endl;
            else if (!r.badName.isEmpty() && lines.contains(ReceiveRun::badNameLine(r.name, r.badName)))
                ctx.err() << ReceiveRun::badNameLine(r.name, r.badName) << Qt::endl;
        }
        const bool failed = command.failedCount() > 0;
        if (quiet && (received > 0 || failed)) ctx.out() << command.summary() << Qt::endl;
        printDetails();

        // An unattended run that found nothing new is no event: the support
        // log notes it, the journal and the output stay empty.
        if (todos && received == 0 && !failed && !newWarning) {
            qCInfo(lcReceive).noquote() << QStringLiteral("Nada novo no servidor: %1").arg(command.summary());
            return kOk;
        }
        // A file that did not arrive fails the command, for a script to see,
        // and the journal says so too.
        journal.finish(!failed, failed ? command.summary() : QString());
        return failed ? kError : kOk;
    });
}

}  // namespace rp::cli
