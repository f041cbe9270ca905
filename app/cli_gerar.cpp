/*
 * Checks the command's words, runs one import under a run journal, then reads the staged orders
 * back and prints them as tab-separated rows with a closing count. Bad usage returns kUsage before
 * the import is built. During the run, status texts reach standard output through the progress
 * line, which also draws the percentage on standard error, so the two don't overwrite each other
 * on a terminal. The listing starts only after the journal call has returned true and the line is
 * cleared.
 */
#include <QFileInfo>

#include "app/cli.h"
#include "app/commandline.h"
#include "app/progressline.h"
#include "app/settings.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/repcode.h"
#include "data/journals/runjournal.h"
#include "data/tabelas.h"
#include "data/tables/fieldcodec.h"
#include "import/importrun.h"
#include "posting/stagedorders.h"

namespace rp::cli {

namespace {

// Only exactly 1 takes the singular: 0 gives "0 pedidos recebidos".
QString counted(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

}  // namespace

// "Gerar Vendas" without the window: the same import run, its status texts
// one per line, then the staged orders as the received-orders window would
// list them (number, date, client, total, city) and how many items they hold.
// With --arquivo, one named file of the rep instead of the work folder's.
int gerar(Context& ctx, const QStringList& args) {
    const QString kUsageText = CommandLine::usage(QStringLiteral("gerar"));
    QStringList positional;
    QString arquivo;
    bool haveArquivo = false;
    bool descartar = false;
    // Options may stand before or after the rep. An unknown word counts as positional, so "gerar
    // 12 --foo" has two and is refused by the size check below.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--descartar")) {
            descartar = true;
            continue;
        }
        if (args.at(i) == QLatin1String("--arquivo")) {
            if (i + 1 >= args.size() || haveArquivo) {
                ctx.err() << kUsageText << Qt::endl;
                return kUsage;
            }
            arquivo = args.at(++i);
            haveArquivo = true;
        } else {
            positional << args.at(i);
        }
    }
    // haveArquivo, not the text, tells whether the option was given: an empty --arquivo value is
    // refused here instead of falling back to the work folder.
    if (positional.size() != 1 || (haveArquivo && arquivo.isEmpty())) {
        ctx.err() << kUsageText << Qt::endl;
        return kUsage;
    }
    if (!validRep(ctx, positional.first(), kUsageText,
                  QStringLiteral("Clique em Receber para Selecionar o Vendedor")))
        return kUsage;
    const QString code = repcode::normalize(positional.first());
    if (haveArquivo && !ImportRun::isSalesFileName(QFileInfo(arquivo).fileName(), code)) {
        // The two-argument arg() fills both markers in one pass, so a file name that itself
        // contains "%2" is printed unchanged.
        ctx.err() << QStringLiteral("%1 não é um arquivo de vendas do vendedor %2 (VENDAS%2….txt)")
                         .arg(QFileInfo(arquivo).fileName(), code)
                  << Qt::endl
                  << kUsageText << Qt::endl;
        return kUsage;
    }
    return reportErrors(ctx, [&] {
        Tabelas& t = ctx.tabelas();
        // Declared before run and journal because their callbacks hold references to it. When an
        // exception leaves the lambda, its destructor takes the line off the terminal.
        ProgressLine progress(ctx.err(), ProgressUnit::Percent);
        ImportRun run(t, ctx.settings().pasta(),
                      [&](const QString& text) { progress.print(ctx.out(), text); });
        run.setProgress([&progress](const Progress& p) { progress.show(p); });
        run.setDiscard(descartar);
        RunRecorder journal(ctx.journalDatabases(), QStringLiteral("gerar"), code, [&](const QString& text) {
            progress.clear();
            ctx.err() << text << Qt::endl;
        });
        const bool staged = journal([&] {
            // runFile reports no result here, so a named file counts as found unless it throws;
            // only run can turn this false.
            bool found = true;
            try {
                if (haveArquivo)
                    run.runFile(code, arquivo);
                else
                    found = run.run(code);
            } catch (const UnpostedOrdersError& e) {
                // What to do about them, on the lines after the refusal.
                Error refused(
                    e.message() + QLatin1Char('\n') +
                    (e.owner().isEmpty()
                         ? QStringLiteral("Atualize-os ou descarte-os (gerar %1 --descartar).").arg(code)
                         : QStringLiteral("Atualize-os (atualizar %1) ou descarte-os (gerar %2 --descartar).")
                               .arg(e.owner(), code)));
                // With an owner, the advice names two reps: owner 7 and code 12 give "atualizar 7"
                // but "gerar 12 --descartar".
                throw refused;
            }
            // Set before the callable returns; an exception from the import skips it.
            journal.record().detalhes =
                found ? run.journalLines()
                      : QStringList{QStringLiteral("Arquivos do Vendedor Não Encontrados")};
            return found;
        });
        // The rows below go straight to ctx.out(), not through progress.print, so a line still
        // drawn would mix with them.
        progress.clear();
        if (!staged) return kOk;

        // Read in one statement, each order with its items, in the window's order.
        StagedOrders list(t,
                          {QStringLiteral("NUMERO"), QStringLiteral("DATA"), QStringLiteral("NOMECLIENTE"),
                           QStringLiteral("VLTOTAL"), QStringLiteral("CIDADE")},
                          {});
        const int numero = list.orderField(QStringLiteral("NUMERO"));
        const int data = list.orderField(QStringLiteral("DATA"));
        const int nome = list.orderField(QStringLiteral("NOMECLIENTE"));
        const int total = list.orderField(QStringLiteral("VLTOTAL"));
        const int cidade = list.orderField(QStringLiteral("CIDADE"));
        // The same index serves the table's declaration and the row, so the total is formatted by
        // its own field's declaration.
        const FieldDecl& totalField = t.Pedidos.decl().fields[total];
        int orders = 0;
        qint64 items = 0;
        list.forEach([&](int, const StagedOrders::Row& pedido, const QVector<StagedOrders::Row>& itens) {
            ctx.out() << pedido.text(numero) << '\t' << pedido.text(data) << '\t'
                      << pedido.text(nome).trimmed() << '\t'
                      << fieldcodec::toDisplayText(totalField, pedido.value(total)) << '\t'
                      << pedido.text(cidade).trimmed() << '\n';  // flushed once, below
            ++orders;
            items += itens.size();
        });
        // Two orders with 3 and 1 items end in "2 pedidos recebidos, 4 itens".
        ctx.out() << counted(orders, "pedido recebido", "pedidos recebidos") << ", "
                  << counted(items, "item", "itens") << Qt::endl;
        return kOk;
    });
}

}  // namespace rp::cli
