/*
 * Imports a rep's sales and prints the orders that were staged, one tab-separated line each,
 * followed by totals. Arguments are checked before the databases are asked for, so bad usage
 * returns 2 without opening them. The import reports back through the callbacks of its request,
 * which share one progress line with the output, and the list is then read from the staged tables.
 */
#include <QFileInfo>

#include "app/cli/cli.h"
#include "app/cli/progressline.h"
#include "app/installation/settings.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/repcode.h"
#include "data/journals/runjournal.h"
#include "data/journals/stagedorders.h"
#include "data/tables/declarations.h"
#include "data/tables/fieldcodec.h"
#include "import/importrun.h"
#include "usecases/importsales.h"

namespace rp::cli {

namespace {

// Only exactly 1 takes the singular: "1 item", but "0 itens" and "2 itens".
QString counted(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

}  // namespace

// "Gerar Vendas" without the window: the same import run, its status texts
// one per line, then the staged orders as the received-orders window would
// list them (number, date, client, total, city) and how many items they hold.
// With --arquivo, one named file of the rep instead of the work folder's.
int gerar(Context& ctx, const Arguments& args) {
    const QString& kUsageText = args.usage;
    const QStringList& positional = args.positional;
    const QStringList arquivos = args.values(QStringLiteral("arquivo"));
    const bool haveArquivo = !arquivos.isEmpty();
    const QString arquivo = haveArquivo ? arquivos.first() : QString();
    const bool descartar = args.isSet(QStringLiteral("descartar"));
    // One rep code is required and at most one file. An --arquivo with an empty value is refused
    // here, because an empty request.arquivo stands for no file named.
    if (!args.missingValue.isEmpty() || arquivos.size() > 1 || positional.size() != 1 ||
        (haveArquivo && arquivo.isEmpty())) {
        ctx.err() << kUsageText << Qt::endl;
        return kUsage;
    }
    if (!validRep(ctx, positional.first(), kUsageText,
                  QStringLiteral("Clique em Receber para Selecionar o Vendedor")))
        return kUsage;
    // Normalised before the file test, which compares the name with the code in this form.
    const QString code = repcode::normalize(positional.first());
    // Only the last part of the path is judged, so the file may lie in any folder; the import
    // receives the path as typed.
    if (haveArquivo && !ImportRun::isSalesFileName(QFileInfo(arquivo).fileName(), code)) {
        ctx.err() << QStringLiteral("%1 não é um arquivo de vendas do vendedor %2 (VENDAS%2….txt)")
                         .arg(QFileInfo(arquivo).fileName(), code)
                  << Qt::endl
                  << kUsageText << Qt::endl;
        return kUsage;
    }
    return reportErrors(ctx, [&] {
        // Inside reportErrors, so databases that cannot be opened give a message and exit code 1.
        DatabaseRegistry& databases = ctx.runDatabases();
        ProgressLine progress(ctx.err(), ProgressUnit::Percent);
        usecase::ImportRequest request;
        request.vendedor = code;
        request.arquivo = haveArquivo ? arquivo : QString();
        request.descartar = descartar;
        request.status = [&](const QString& text) { progress.print(ctx.out(), text); };
        request.progress = [&progress](const Progress& p) { progress.show(p); };
        // Throws instead of answering, and reportErrors prints the text. The return type is
        // written out because the body has no return to deduce it from. With a known owner, the
        // advice names that rep for atualizar and the requested one for gerar.
        request.unposted = [&code](const UnpostedOrdersError& e) -> bool {
            // What to do about them, on the lines after the refusal.
            throw Error(
                e.message() + QLatin1Char('\n') +
                (e.owner().isEmpty()
                     ? QStringLiteral("Atualize-os ou descarte-os (gerar %1 --descartar).").arg(code)
                     : QStringLiteral("Atualize-os (atualizar %1) ou descarte-os (gerar %2 --descartar).")
                           .arg(e.owner(), code)));
        };
        request.journalWarning = [&](const QString& text) {
            progress.clear();
            ctx.err() << text << Qt::endl;
        };
        const bool staged =
            usecase::importSales(databases, ctx.journalDatabases(), ctx.settings().pasta(), request).found;
        progress.clear();
        // Finding nothing to import is not an error: the command ends with 0 and no list.
        if (!staged) return kOk;

        // Read in one statement, each order with its items, in the window's order.
        StagedOrders list(databases,
                          {QStringLiteral("NUMERO"), QStringLiteral("DATA"), QStringLiteral("NOMECLIENTE"),
                           QStringLiteral("VLTOTAL"), QStringLiteral("CIDADE")},
                          {});
        // Column positions are looked up once, ahead of the loop over the orders.
        const int numero = list.orderField(QStringLiteral("NUMERO"));
        const int data = list.orderField(QStringLiteral("DATA"));
        const int nome = list.orderField(QStringLiteral("NOMECLIENTE"));
        const int total = list.orderField(QStringLiteral("VLTOTAL"));
        const int cidade = list.orderField(QStringLiteral("CIDADE"));
        // total indexes the table's declaration as well, so the numbers from orderField must
        // follow the declared field order.
        const FieldDecl& totalField = decl::Pedidos().fields[total];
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
        // endl also flushes the order lines written above, which end in a plain '\n'.
        ctx.out() << counted(orders, "pedido recebido", "pedidos recebidos") << ", "
                  << counted(items, "item", "itens") << Qt::endl;
        return kOk;
    });
}

}  // namespace rp::cli
