#include "app/cli.h"
#include "app/commandline.h"
#include "app/progressline.h"
#include "app/settings.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "data/runjournal.h"
#include "receive/receivecommand.h"

namespace rp::cli {

// receber VENDEDOR: the "Receber" button without the window.
// receber --todos: every rep whose files are on the server, in one run.
int receber(Context& ctx, const QStringList& args) {
    const QString usage = CommandLine::usage(QStringLiteral("receber"));
    const bool todos = args.contains(QStringLiteral("--todos"));
    if (todos && args.size() > 1) {
        ctx.err() << QStringLiteral("receber: informe VENDEDOR ou --todos, não os dois") << Qt::endl
                  << usage << Qt::endl;
        return kUsage;
    }
    if (args.size() != 1) {
        ctx.err() << usage << Qt::endl;
        return kUsage;
    }
    if (!todos && !validRep(ctx, args.at(0), usage)) return kUsage;
    // A run of every rep is one journal entry without a rep of its own; its
    // details name each file, and so each rep.
    const QString code = todos ? QString() : repcode::normalize(args.at(0));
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
        ReceiveCommand command([&settings] { return settings.conexao(); }, settings.pasta(),
                               [&](const QString& text) {
                                   if (text == lastStatus && text.startsWith(QStringLiteral("Baixando ")))
                                       return;
                                   lastStatus = text;
                                   progress.print(ctx.out(), text);
                               });
        command.setProgress([&progress](const Progress& p) { progress.show(p); });
        // The words behind each short sentence go to standard error.
        const auto printDetails = [&] {
            progress.clear();
            for (const QString& d : command.errorDetails()) ctx.err() << d << Qt::endl;
        };
        journal([&] {
            try {
                if (todos)
                    command.runAll();
                else
                    command.run(code);
            } catch (...) {
                journal.record().detalhes = command.journalLines();
                printDetails();
                throw;
            }
            journal.record().detalhes = command.journalLines();
        });
        printDetails();
        // A file that did not arrive fails the command, for a script to see.
        return command.failedCount() > 0 ? kError : kOk;
    });
}

}  // namespace rp::cli
