/*
 * Runs two commands, one that prints the journal of runs and one that adds the program's own
 * tables. Both check their arguments first and return kUsage before asking the context for the
 * databases; the rest runs inside reportErrors, where failures are thrown as exceptions. The
 * journal command turns its arguments into a filter, reads the matching runs over the PEDIDOS
 * connection and prints them as tab-separated lines.
 */
#include <QDate>

#include "app/cli.h"
#include "data/databases.h"
#include "data/errors.h"
#include "data/installation.h"
#include "data/owntables.h"
#include "data/regional.h"
#include "data/repcode.h"
#include "data/runjournal.h"

namespace rp::cli {

namespace {

const QString kHistoricoUsage =
    QStringLiteral("uso: receber-pedidos [--config ARQUIVO] historico [VENDEDOR] [--desde DATA]");

// A day as the operator writes it (the regional short date) or as ISO (2026-12-16).
std::optional<QDate> parseDay(const QString& text) {
    // ISO goes first, so 2026-12-16 reads the same under any regional setting; other text falls
    // through to the regional parser.
    const QDate iso = QDate::fromString(text, Qt::ISODate);
    if (iso.isValid()) return iso;
    return Regional::parseDate(text);
}

}  // namespace

// historico [VENDEDOR] [--desde DATA]: the runs of the journal, newest first,
// each with its details indented below it.
int historico(Context& ctx, const QStringList& args) {
    RunJournal::Filter filter;
    bool haveRep = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--desde")) {
            // As the last argument --desde has no value, which takes the same path as an
            // unreadable date; the size test also keeps at() inside the list.
            const std::optional<QDate> day = i + 1 < args.size() ? parseDay(args.at(i + 1)) : std::nullopt;
            if (!day) {
                // Day 16 cannot be taken for a month, so the sample shows the regional order
                // without doubt.
                ctx.err() << QStringLiteral("--desde: informe uma data (%1 ou AAAA-MM-DD)")
                                 .arg(Regional::dateToText(QDate(2026, 12, 16)))
                          << Qt::endl
                          << kHistoricoUsage << Qt::endl;
                return kUsage;
            }
            filter.desde = *day;
            // Steps over the date, which would otherwise be read as VENDEDOR on the next turn. A
            // repeated --desde replaces the earlier one.
            ++i;
        } else if (a.startsWith(QLatin1Char('-')) || haveRep) {
            // Reached by an option other than --desde and by a second VENDEDOR.
            ctx.err() << kHistoricoUsage << Qt::endl;
            return kUsage;
        } else {
            if (!validRep(ctx, a, kHistoricoUsage)) return kUsage;
            filter.vendedor = repcode::normalize(a);
            haveRep = true;
        }
    }
    return reportErrors(ctx, [&] {
        DatabaseRegistry* databases = ctx.journalDatabases();
        if (!databases) throw Error(QStringLiteral("Bancos de dados não disponíveis"));
        Connection& connection = databases->connection(QStringLiteral("PEDIDOS"));
        owntables::check(connection, QStringLiteral("PEDIDOS"));
        const QVector<RunRecord> runs = RunJournal(connection).list(filter);
        for (const RunRecord& r : runs) {
            ctx.out() << Regional::dateTimeText(r.inicio) << '\t' << r.comando << '\t' << r.vendedor << '\t'
                      << r.usuario << '@' << r.maquina << '\t' << r.resultado() << Qt::endl;
            // Splitting an empty string still gives one empty part, so without this test a run
            // with no message would print a line of bare spaces.
            if (!r.mensagem.isEmpty())
                for (const QString& line : r.mensagem.split(QLatin1Char('\n')))
                    ctx.out() << "    " << line << Qt::endl;
            for (const QString& line : r.detalhes) ctx.out() << "    " << line << Qt::endl;
        }
        // An empty history is an answer, not an error, so the exit code stays kOk.
        if (runs.isEmpty()) ctx.out() << QStringLiteral("Nenhuma execução no histórico.") << Qt::endl;
        return kOk;
    });
}

// migrar: the program's own tables, added where they are missing; the
// back-office and staging tables are never changed.
int migrar(Context& ctx, const QStringList& args) {
    if (!args.isEmpty()) {
        ctx.err() << QStringLiteral("uso: receber-pedidos [--config ARQUIVO] migrar") << Qt::endl;
        return kUsage;
    }
    return reportErrors(ctx, [&] {
        DatabaseRegistry* databases = ctx.journalDatabases();
        if (!databases) throw Error(QStringLiteral("Bancos de dados não disponíveis"));
        const QStringList created = installation::migrate(*databases);
        for (const QString& line : created)
            ctx.out() << QStringLiteral("Tabela criada: ") << line << Qt::endl;
        // An empty list means no table was missing; that ends with kOk too, so the command can be
        // repeated.
        ctx.out() << (created.isEmpty() ? QStringLiteral("Nada a fazer: as tabelas do programa já existem.")
                                        : QStringLiteral("Migração concluída."))
                  << Qt::endl;
        return kOk;
    });
}

}  // namespace rp::cli
