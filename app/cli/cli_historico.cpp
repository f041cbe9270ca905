/*
 * Answers questions from the run journal: historico prints the runs themselves, and semEnvio turns
 * the same records round to list the reps whose last file is too old or who never sent one.
 * historico checks the arguments first and opens the databases only when they are in order. It
 * then hands over to semEnvio or prints the journal itself. Both paths check the program's own
 * tables in PEDIDOS before reading them, and both work inside reportErrors.
 */
#include <QDate>

#include "app/cli/cli.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/base/repcode.h"
#include "data/journals/owntables.h"
#include "data/journals/runjournal.h"
#include "data/tables/replist.h"
#include "receive/receiverun.h"

namespace rp::cli {

namespace {

// A day as the operator writes it (the regional short date) or as ISO (2026-12-16).
std::optional<QDate> parseDay(const QString& text) {
    // ISO is tried first, so 2026-12-16 means the same under every regional setting; 16/12/2026
    // fails here and goes on to the regional reading.
    const QDate iso = QDate::fromString(text, Qt::ISODate);
    if (iso.isValid()) return iso;
    return Regional::parseDate(text);
}

// historico --sem-envio DIAS: the reps of the back office from whom no file
// arrived in the last DIAS days, with the day of their last file. The files
// are those the run journal says arrived, whichever machine of the office
// received them and whether for one rep or for all.
int semEnvio(Context& ctx, int dias) {
    return reportErrors(ctx, [&] {
        DatabaseRegistry* databases = ctx.journalDatabases();
        if (!databases) throw Error(QStringLiteral("Bancos de dados não disponíveis"));
        Connection& pedidos = databases->connection(QStringLiteral("PEDIDOS"));
        owntables::check(pedidos, QStringLiteral("PEDIDOS"));

        // Keyed by the code as receivedRep gives it and looked up below by the trimmed code of the
        // rep list, so the two must stay in the same form.
        QMap<QString, QDateTime> lastFile;
        // No date limit is set: an older file must still be found, because its day is printed
        // beside the rep.
        RunJournal::Filter filter;
        filter.comando = QStringLiteral("receber");
        for (const RunRecord& run : RunJournal(pedidos).list(filter)) {
            for (const QString& line : run.detalhes) {
                const QString rep = ReceiveRun::receivedRep(line);
                if (rep.isEmpty()) continue;
                // operator[] adds an invalid time for a rep seen for the first time, which the
                // next line replaces. Keeping the later time makes the result independent of the
                // order of the runs.
                QDateTime& last = lastFile[rep];
                if (!last.isValid() || run.inicio > last) last = run.inicio;
            }
        }

        // The limit keeps the time of day: with 7 days, at 10:00 on the 16th it is 10:00 on the
        // 9th. A file from 09:00 that day is too old, one from 10:00 exactly still counts.
        const QDateTime since = QDateTime::currentDateTime().addDays(-dias);
        int missing = 0;
        replist::forEach(*databases, [&](const QString& codigo, const QString& nome) {
            const QString code = codigo.trimmed();
            if (code.isEmpty()) return;
            const QDateTime last = lastFile.value(code);
            if (last.isValid() && last >= since) return;
            // The heading waits for the first missing rep, so a list without one prints only the
            // closing sentence.
            if (missing++ == 0)
                ctx.out() << QStringLiteral("Vendedores sem arquivo recebido nos últimos %1 dias:").arg(dias)
                          << Qt::endl;
            ctx.out() << code << '\t' << nome.trimmed() << '\t'
                      << (last.isValid()
                              ? QStringLiteral("último arquivo em %1").arg(Regional::dateToText(last.date()))
                              : QStringLiteral("nenhum arquivo recebido"))
                      << Qt::endl;
        });
        if (missing == 0) {
            ctx.out()
                << QStringLiteral("Todos os vendedores enviaram arquivos nos últimos %1 dias.").arg(dias)
                << Qt::endl;
            return kOk;
        }
        // A code apart from kOk lets a script tell a list of missing reps from an empty one.
        return kFound;
    });
}

}  // namespace

// historico [VENDEDOR] [--desde DATA]: the runs of the journal, newest first,
// each with its details indented below it.
int historico(Context& ctx, const Arguments& args) {
    const QString& usage = args.usage;
    RunJournal::Filter filter;
    bool haveRep = false;
    std::optional<int> semEnvioDias;
    for (const QString& a : args.positional) {
        // A second rep is refused, and so is an argument with a leading dash that reached the
        // positional ones.
        if (a.startsWith(QLatin1Char('-')) || haveRep) {
            ctx.err() << usage << Qt::endl;
            return kUsage;
        }
        if (!validRep(ctx, a, usage)) return kUsage;
        filter.vendedor = repcode::normalize(a);
        haveRep = true;
    }
    const auto badDay = [&] {
        ctx.err() << QStringLiteral("--desde: informe uma data (%1 ou AAAA-MM-DD)")
                         .arg(Regional::dateToText(QDate(2026, 12, 16)))
                  << Qt::endl
                  << usage << Qt::endl;
        return kUsage;
    };
    const auto badDays = [&] {
        ctx.err() << QStringLiteral("--sem-envio: informe um número de dias (1 ou mais)") << Qt::endl
                  << usage << Qt::endl;
        return kUsage;
    };
    for (const QString& text : args.values(QStringLiteral("desde"))) {
        // Written as the installation's regional settings write a date.
        ctx.settings();
        // settings() was called for its effect: it sets the locale that the regional reading
        // depends on. With --desde repeated, each value must be a date and the last one counts.
        const std::optional<QDate> day = parseDay(text);
        if (!day) return badDay();
        filter.desde = *day;
    }
    for (const QString& text : args.values(QStringLiteral("sem-envio"))) {
        bool ok = false;
        const int dias = text.toInt(&ok);
        // Zero, negative numbers, text and numbers too large for an int are refused, and so is a
        // second --sem-envio.
        if (!ok || dias < 1 || semEnvioDias) return badDays();
        semEnvioDias = dias;
    }
    // The parser drops a last option that lacks its value and leaves its name here. The settings
    // are loaded first because badDay writes its example date in the regional form.
    if (args.missingValue == u"desde") {
        ctx.settings();
        return badDay();
    }
    if (args.missingValue == u"sem-envio") return badDays();
    if (semEnvioDias) {
        // --sem-envio looks at all reps over its own period, so it takes neither a rep nor
        // --desde.
        if (haveRep || filter.desde.isValid()) {
            ctx.err() << usage << Qt::endl;
            return kUsage;
        }
        return semEnvio(ctx, *semEnvioDias);
    }
    return reportErrors(ctx, [&] {
        DatabaseRegistry* databases = ctx.journalDatabases();
        if (!databases) throw Error(QStringLiteral("Bancos de dados não disponíveis"));
        Connection& connection = databases->connection(QStringLiteral("PEDIDOS"));
        owntables::check(connection, QStringLiteral("PEDIDOS"));
        RunJournal journal(connection);
        const QVector<RunRecord> runs = journal.list(filter);
        for (const RunRecord& r : runs) {
            ctx.out() << Regional::dateTimeText(r.inicio) << '\t' << r.comando << '\t' << r.vendedor << '\t'
                      << r.usuario << '@' << r.maquina << '\t' << r.resultado() << Qt::endl;
            if (!r.mensagem.isEmpty())
                for (const QString& line : r.mensagem.split(QLatin1Char('\n')))
                    ctx.out() << "    " << line << Qt::endl;
            // Details end in a plain newline and are flushed once per run, which spares a long run
            // a flush for each line.
            journal.forEachDetail(r, [&](const QString& line) { ctx.out() << "    " << line << '\n'; });
            ctx.out().flush();
        }
        if (runs.isEmpty()) ctx.out() << QStringLiteral("Nenhuma execução no histórico.") << Qt::endl;
        return kOk;
    });
}

}  // namespace rp::cli
