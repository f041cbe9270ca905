#include "app/cli/cli.h"
#include "app/cli/progressline.h"
#include "app/installation/settings.h"
#include "data/base/errors.h"
#include "data/base/repcode.h"
#include "receive/receiverun.h"
#include "usecases/receive.h"

namespace rp::cli {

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
    return reportErrors(ctx, [&] {
        // A journal record that could not be written is said after
        // everything the run printed, before an error, however it ended.
        QStringList journalWarnings;
        struct SayAtEnd {
            Context& ctx;
            ProgressLine& line;
            const QStringList& warnings;
            ~SayAtEnd() {
                if (warnings.isEmpty()) return;
                line.clear();
                for (const QString& text : warnings) ctx.err() << text << Qt::endl;
            }
        } sayAtEnd{ctx, progress, journalWarnings};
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
        usecase::ReceiveRequest request;
        request.vendedor = code;
        request.todos = todos;
        // The command line is what a timer runs: a name that cannot be
        // stored here is said (and journalled) once a day, and a run of
        // every rep that found nothing new leaves no record.
        request.badNamesOncePerDay = true;
        request.recordOnlyNews = todos;
        request.journalWarning = [&](const QString& text) { journalWarnings << text; };
        usecase::ReceiveOutcome outcome;
        try {
            outcome = usecase::receive(command, ctx.journalDatabases(), request);
        } catch (...) {
            printDetails();
            throw;
        }
        const QStringList& lines = outcome.journal.detalhes;

        for (const ReceiveRun::FileResult& r : command.results()) {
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
        if (quiet && (outcome.received > 0 || outcome.failed)) ctx.out() << command.summary() << Qt::endl;
        printDetails();
        // A file that did not arrive fails the command, for a script to see.
        return outcome.failed ? kError : kOk;
    });
}

}  // namespace rp::cli
