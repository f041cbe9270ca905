#include <QFileInfo>

#include "app/cli.h"
#include "app/progressline.h"
#include "app/settings.h"
#include "data/databases.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "data/runjournal.h"
#include "data/sqltext.h"
#include "data/statement.h"
#include "data/tabelas.h"
#include "import/importrun.h"

namespace rp::cli {

namespace {

QString counted(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// The items the staged orders show through the link, counted by one query
// rather than by moving the item cursor to every order.
qint64 linkedItems(Tabelas& t) {
    const TableDecl& d = t.Itens.decl();
    Connection& c = t.Itens.connection();
    QStringList on;
    for (int i = 0; i < d.detailFields.size() && i < d.masterFields.size(); ++i)
        on << QStringLiteral("i.%1 IS p.%2")
                  .arg(quoteIdentifier(d.detailFields[i]), quoteIdentifier(d.masterFields[i]));
    return c
        .cached(QStringLiteral("SELECT count(*) FROM %1 AS i JOIN %2 AS p ON %3")
                    .arg(quoteIdentifier(c.storedTableName(d.tableName())),
                         quoteIdentifier(c.storedTableName(t.Pedidos.decl().tableName())),
                         on.join(QStringLiteral(" AND "))))
        .scalar()
        .toLongLong();
}

const QString kUsageText =
    QStringLiteral("uso: receber-pedidos [--config ARQUIVO] gerar VENDEDOR [--arquivo CAMINHO]");

}  // namespace

// "Gerar Vendas" without the window: the same import run, its status texts
// one per line, then the staged orders as the received-orders window would
// list them (number, date, client, total, city) and how many items they hold.
// With --arquivo, one named file of the rep instead of the work folder's.
int gerar(Context& ctx, const QStringList& args) {
    QStringList positional;
    QString arquivo;
    bool haveArquivo = false;
    for (int i = 0; i < args.size(); ++i) {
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
    if (positional.size() != 1 || (haveArquivo && arquivo.isEmpty())) {
        ctx.err() << kUsageText << Qt::endl;
        return kUsage;
    }
    if (positional.first().isEmpty()) {
        ctx.err() << QStringLiteral("Clique em Receber para Selecionar o Vendedor") << Qt::endl;
        return kError;
    }
    if (!validRep(ctx, positional.first(), kUsageText)) return kUsage;
    const QString code = repcode::normalize(positional.first());
    if (haveArquivo && !ImportRun::isSalesFileName(QFileInfo(arquivo).fileName(), code)) {
        ctx.err() << QStringLiteral("%1 não é um arquivo de vendas do vendedor %2 (VENDAS%2….txt)")
                         .arg(QFileInfo(arquivo).fileName(), code)
                  << Qt::endl
                  << kUsageText << Qt::endl;
        return kUsage;
    }
    return reportErrors(ctx, [&] {
        Tabelas& t = ctx.tabelas();
        ProgressLine progress(ctx.err(), ProgressUnit::Percent);
        ImportRun run(t, ctx.settings().pasta(),
                      [&](const QString& text) { progress.print(ctx.out(), text); });
        run.setProgress([&progress](const Progress& p) { progress.show(p); });
        RunRecorder journal(ctx.journalDatabases(), QStringLiteral("gerar"), code, [&](const QString& text) {
            progress.clear();
            ctx.err() << text << Qt::endl;
        });
        const bool staged = journal([&] {
            bool found = true;
            if (haveArquivo)
                run.runFile(code, arquivo);
            else
                found = run.run(code);
            journal.record().detalhes =
                found ? run.journalLines()
                      : QStringList{QStringLiteral("Arquivos do Vendedor Não Encontrados")};
            return found;
        });
        progress.clear();
        if (!staged) return kOk;

        Cursor& pedidos = t.Pedidos;
        int orders = 0;
        qint64 items = 0;
        const bool together = &t.Itens.connection() == &pedidos.connection();
        for (pedidos.first(); !pedidos.eof(); pedidos.next()) {
            ctx.out() << pedidos.text(QStringLiteral("NUMERO")) << '\t'
                      << pedidos.text(QStringLiteral("DATA")) << '\t'
                      << pedidos.text(QStringLiteral("NOMECLIENTE")).trimmed() << '\t'
                      << pedidos.displayTextAt(pedidos.recNo(), QStringLiteral("VLTOTAL")) << '\t'
                      << pedidos.text(QStringLiteral("CIDADE")).trimmed() << '\n';  // flushed once, below
            ++orders;
            if (!together) items += t.Itens.recordCount();  // the order's items, through the link
        }
        if (together) items = linkedItems(t);
        ctx.out() << counted(orders, "pedido recebido", "pedidos recebidos") << ", "
                  << counted(items, "item", "itens") << Qt::endl;
        return kOk;
    });
}

}  // namespace rp::cli
