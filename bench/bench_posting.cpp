// Times "Atualizar" (the posting run over the program's cursors) beside the
// bare minimum that writes the same Acadpedd / PEDDITEM rows: one prepared
// INSERT per row in one transaction.
//
//   bench_posting [ORDERS [ITEMS_PER_ORDER]]     (default 10000 x 10)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "data/backend/databases.h"
#include "data/backend/transaction.h"
#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/installation.h"
#include "data/journals/stagedset.h"
#include "data/windowcursors.h"
#include "posting/postingrun.h"

namespace {

// Catalogue size shared by the products inserted and the item loop, which wraps its product
// numbers with % kProducts. Each staged item therefore finds its product, and the baseline's
// lookup skips none of them.
constexpr int kProducts = 1000;
constexpr const char* kVendedor = "000042";

// Forward-only mode is chosen before the statement is prepared and executed, so the driver need
// not keep rows already passed. A failed prepare throws with the SQL appended, because the
// driver's message alone may not show which statement it was.
QSqlQuery prepared(rp::Connection& c, const QString& sql) {
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw std::runtime_error((q.lastError().text() + ": " + sql).toStdString());
    return q;
}

void exec(QSqlQuery& q) {
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// Binds by position from 0 and executes at once, so one call is one row. The statement stays
// prepared for the next call, and the list must follow the order of the question marks in the SQL.
void bind(QSqlQuery& q, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    exec(q);
}

// The same staged orders, items and products in every installation.
void fill(rp::DatabaseRegistry& databases, int orders, int itemsPerOrder) {
    rp::Connection& retaguarda = databases.connection("RETAGUARDA");
    {
        // This block gives the products a transaction of their own, committed before the staging
        // transaction on RECEBER starts.
        rp::Transaction tx(retaguarda);
        QSqlQuery q = prepared(
            retaguarda, "INSERT INTO Acadprod (CODIGO, NOME, PESO_LIQUI, PESO_BRUTO) VALUES (?,?,?,?)");
        // Codes run from P00000 to P00999. The weights cycle with 7 and 5: product 8 gets 0.25 + 1
        // * 0.5 = 0.75 net and 0.5 + 3 * 0.75 = 2.75 gross. They are multiples of a quarter, which
        // a double holds exactly.
        for (int p = 0; p < kProducts; ++p)
            bind(q, {QStringLiteral("P%1").arg(p, 5, 10, QLatin1Char('0')),
                     QStringLiteral("Produto %1").arg(p), 0.25 + p % 7 * 0.5, 0.5 + p % 5 * 0.75});
        tx.commit();
    }
    rp::Connection& receber = databases.connection("RECEBER");
    rp::Transaction tx(receber);
    QSqlQuery order =
        prepared(receber,
                 "INSERT INTO Pedidos (NUMERO, DATA, HORA, CLIENTE, NOMECLIENTE, CIFFOB, FORMAPAGO, "
                 "NOMEFORMA, TIPOPAGTO, VLTOTAL, SEQ, ORDEM, CIDADE, OBS1, OBS2, EMPRESA) "
                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QSqlQuery item = prepared(receber,
                              "INSERT INTO Itens (NUMERO, SEQ, PRODUTO, DESCRICAO, QUANTIDADE, VL_UNITARIO, "
                              "PERC_DESC, VL_DESC, VL_BRUTO, VL_TOTAL, ESTOQUE, PRECO, TRANSMISSAO) "
                              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int o = 0; o < orders; ++o) {
        const QString numero = QString::number(o + 1);
        // Consecutive orders fall in different SEQ values, so reading by SEQ and ORDEM differs
        // from insertion order. With ten orders the baseline takes o = 0, 4, 8, 1, 5, 9, 2, 6, 3,
        // 7.
        const double seq = o % 4;  // four sales files
        bind(order, {numero, QStringLiteral("2026-03-%1").arg(o % 28 + 1, 2, 10, QLatin1Char('0')), "14:35",
                     QStringLiteral("%1").arg(o % 500, 6, 10, QLatin1Char('0')), "Cliente de teste " + numero,
                     "C", "000002", "Boleto", "A prazo em trinta, sessenta e noventa dias", 123.45 + o, seq,
                     o, "Campinas", "Entregar pela manhã", "Conferir a nota", "Empresa Um"});
        for (int k = 0; k < itemsPerOrder; ++k) {
            // Items walk through the catalogue and start again at its end: with 10 items per
            // order, order 100 and k = 3 give 1003 % 1000 = 3, product P00003.
            const int p = (o * itemsPerOrder + k) % kProducts;
            bind(item, {numero, seq, QStringLiteral("P%1").arg(p, 5, 10, QLatin1Char('0')),
                        QStringLiteral("Produto %1").arg(p), 1.0 + k, 10.0 / 3 + k, 5.0, 0.5, 12.0 + k,
                        11.5 + k, "01", "1", 7.0});
        }
    }
    // As an import leaves them: whose orders, and each one's identity.
    QSqlQuery origin = prepared(receber,
                                "INSERT INTO RP_PEDIDOS_ORIGEM (PEDIDO, NUMERO, DATA, CLIENTE) "
                                "SELECT rowid, NUMERO, DATA, CLIENTE FROM Pedidos");
    // Has to come after the loop: the SELECT copies the rowid and identity of orders already
    // inserted in this same transaction.
    exec(origin);
    // The owner is the same code later given to PostingRun::run and written by the baseline as
    // VENDEDOR. Changing it in one place only would make the two results differ.
    rp::stagedset::setOwner(receber, kVendedor);
    tx.commit();
}

// The bare minimum over the same rows: next code by MAX, staged rows read in
// posting order, products from a hash, one prepared INSERT per row.
int baseline(rp::DatabaseRegistry& databases) {
    rp::Connection& receber = databases.connection("RECEBER");
    rp::Connection& retaguarda = databases.connection("RETAGUARDA");
    rp::Connection& pedidos = databases.connection("PEDIDOS");

    // Net and gross weight by product code, loaded once so that the item loop makes no query per
    // product.
    QHash<QString, std::pair<double, double>> products;
    {
        QSqlQuery q = prepared(retaguarda, "SELECT CODIGO, PESO_LIQUI, PESO_BRUTO FROM Acadprod");
        exec(q);
        while (q.next())
            products.insert(q.value(0).toString(), {q.value(1).toDouble(), q.value(2).toDouble()});
    }

    // Opened before MAX is read, so the first code and the rows numbered from it belong to one
    // transaction.
    rp::Transaction tx(pedidos, rp::Transaction::Mode::Immediate);
    QSqlQuery maxCode = prepared(pedidos, "SELECT MAX(CAST(CODIGO AS INTEGER)) FROM Acadpedd");
    exec(maxCode);
    // MAX without GROUP BY returns one row even from an empty table; its NULL converts to 0, so
    // numbering starts at 1. The CAST matters because codes are written as text, and as text
    // 999999 would sort above 1000000.
    qint64 next = maxCode.next() ? maxCode.value(0).toLongLong() + 1 : 1;
    // Ends the read on Acadpedd before the inserts into that table begin.
    maxCode.finish();

    QSqlQuery insertOrder =
        prepared(pedidos,
                 "INSERT INTO Acadpedd (CODIGO, TIPO, DATA, CLIENTE, CGC, NOM_CLI, VENDEDOR, "
                 "VLR_TOTAL, GERADO, TPAGTO, FORM_PAGTO, OBS, UF, TELEFONE) "
                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QSqlQuery insertItem =
        prepared(pedidos,
                 "INSERT INTO PEDDITEM (PEDIDO, COD_PRODUTO, SEQ, DESCRICAO, QUANTIDADE, "
                 "VL_UNITARIO, PERC_DESC, VL_DESC, VL_TOTAL, VL_PRODS, TBL_PRECO, PESO_LIQ, "
                 "PESO_BRU, EMPRESA) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QSqlQuery orders =
        prepared(receber,
                 "SELECT NUMERO, SEQ, DATA, CLIENTE, HORA, NOMECLIENTE, VLTOTAL, TIPOPAGTO, FORMAPAGO, "
                 "OBS1, OBS2, OBS3, OBS4, OBS5, OBS6, EMPRESA FROM Pedidos ORDER BY SEQ, ORDEM, rowid");
    // IS instead of = also matches a NULL number or SEQ, for which = would find no items. The
    // rowid keeps items of one order in the sequence they were staged.
    QSqlQuery items =
        prepared(receber,
                 "SELECT PRODUTO, DESCRICAO, QUANTIDADE, VL_UNITARIO, PERC_DESC, VL_DESC, VL_TOTAL, "
                 "ESTOQUE FROM Itens WHERE NUMERO IS ? AND SEQ IS ? ORDER BY NUMERO, SEQ, rowid");
    exec(orders);
    int posted = 0;
    while (orders.next()) {
        // Six is a minimum width: 42 becomes 000042, while a number of seven digits is written
        // whole.
        const QString code = QStringLiteral("%1").arg(next++, 6, 10, QLatin1Char('0'));
        const QString empresa = orders.value(15).toString();
        items.bindValue(0, orders.value(0));
        items.bindValue(1, orders.value(1));
        exec(items);
        int position = 1;
        while (items.next()) {
            const auto product = products.constFind(items.value(0).toString());
            if (product != products.cend()) {
                const double quantidade = items.value(2).toDouble();
                bind(insertItem,
                     {code, items.value(0), double(position), items.value(1), items.value(2), items.value(3),
                      items.value(4).toDouble(), items.value(5).toDouble(), items.value(6).toDouble(),
                      items.value(6).toDouble(), items.value(7).toString().left(2),
                      quantidade * product->first, quantidade * product->second, empresa});
            }
            // Counts items without a known product too, so a skipped item leaves a gap: if the
            // second of three is missing from the hash, the rows written carry 1 and 3.
            ++position;
        }
        // Releases the result so the same prepared query can be bound again for the next order.
        items.finish();
        QString obs = orders.value(9).toString();
        // Columns 10 to 14 are OBS2 to OBS6. Empty ones add no separator, so the staged orders
        // give their two notes joined by a single carriage return.
        for (int i = 10; i <= 14; ++i)
            if (!orders.value(i).toString().isEmpty()) obs += QChar(13) + orders.value(i).toString();
        // The order row follows its items. Its code was fixed before the item loop, so the items
        // could already refer to it.
        bind(insertOrder,
             {code, "Pedido", orders.value(2), orders.value(3), orders.value(4), orders.value(5), kVendedor,
              orders.value(6), "Não", orders.value(7).toString().left(30), orders.value(8), obs, "1", "Cli"});
        ++posted;
    }
    tx.commit();
    return posted;
}

// Both runs must have written the same rows, or the comparison means nothing.
qint64 compareTables(rp::DatabaseRegistry& a, rp::DatabaseRegistry& b, const QString& table) {
    // Ordering by rowid makes the sequence of insertion part of the check: the same rows written
    // in another order are reported as a difference.
    QSqlQuery qa = prepared(a.connection("PEDIDOS"), "SELECT * FROM \"" + table + "\" ORDER BY rowid");
    QSqlQuery qb = prepared(b.connection("PEDIDOS"), "SELECT * FROM \"" + table + "\" ORDER BY rowid");
    exec(qa);
    exec(qb);
    qint64 rows = 0;
    while (true) {
        // Both queries advance on each pass, with no short circuit between them. If one table ends
        // first, na and nb differ and the shorter table is reported instead of being taken for a
        // match.
        const bool na = qa.next(), nb = qb.next();
        if (na != nb) throw std::runtime_error(("row counts differ in " + table).toStdString());
        if (!na) break;
        ++rows;
        for (int i = 0; i < qa.record().count(); ++i)
            if (qa.value(i) != qb.value(i))
                throw std::runtime_error(
                    QStringLiteral("%1 row %2 column %3: %4 / %5")
                        .arg(table)
                        .arg(rows)
                        .arg(qa.record().fieldName(i), qa.value(i).toString(), qb.value(i).toString())
                        .toStdString());
    }
    return rows;
}

double peakMegabytes() {
    // On Linux ru_maxrss is in kilobytes, hence the division by 1024. It is the high-water mark of
    // the whole process and never falls, so a later reading includes whatever came before it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // toInt gives 0 for text that is not a number, so such an order count ends in the usage
    // message. Zero items per order is accepted and times orders alone.
    const int orders = argc > 1 ? QString(argv[1]).toInt() : 10000;
    const int itemsPerOrder = argc > 2 ? QString(argv[2]).toInt() : 10;
    if (orders <= 0 || itemsPerOrder < 0) {
        std::fprintf(stderr, "uso: bench_posting [PEDIDOS [ITENS_POR_PEDIDO]]\n");
        return 2;
    }

    try {
        // Declared first so that it is destroyed last: the registries and cursors below are gone
        // before the folder with their databases is removed. This also holds when an exception
        // leaves the block.
        QTemporaryDir dir;
        const QString runFolder = QDir(dir.path()).filePath("run"),
                      baseFolder = QDir(dir.path()).filePath("base");
        rp::installation::createDatabases(runFolder);
        rp::installation::createDatabases(baseFolder);
        rp::DatabaseRegistry runDatabases(rp::installation::defaultLocations(), runFolder);
        rp::DatabaseRegistry baseDatabases(rp::installation::defaultLocations(), baseFolder);
        fill(runDatabases, orders, itemsPerOrder);
        fill(baseDatabases, orders, itemsPerOrder);
        std::printf("%d staged orders x %d items, %d products\n", orders, itemsPerOrder, kProducts);

        // The cursors open as at start-up, outside the timing.
        rp::WindowCursors tabelas(runDatabases);
        tabelas.openAtStart();
        QElapsedTimer timer;
        timer.start();
        const rp::PostingRun::Result result = rp::PostingRun(tabelas.databases()).run(kVendedor);
        const double runSeconds = timer.nsecsElapsed() / 1e9;
        // Read before the baseline starts; afterwards the figure could no longer be put down to
        // the posting run alone.
        const double runPeak = peakMegabytes();

        timer.restart();
        const int baseOrders = baseline(baseDatabases);
        const double baseSeconds = timer.nsecsElapsed() / 1e9;

        // Checked before the tables are compared, since two runs that both stopped early could
        // still match row for row.
        if (result.orders != orders || baseOrders != orders)
            throw std::runtime_error("not every order was posted");
        const qint64 orderRows = compareTables(runDatabases, baseDatabases, "Acadpedd");
        const qint64 itemRows = compareTables(runDatabases, baseDatabases, "PEDDITEM");

        // The row rate counts orders and items together: the default size gives 10000 + 100000
        // rows. Both runs are divided into the same totals, which the comparison has just
        // confirmed.
        std::printf("posting run: %d orders (%s-%s), %lld item rows in %.3f s: %.0f orders/s, %.0f rows/s\n",
                    result.orders, qPrintable(result.firstCode), qPrintable(result.lastCode), itemRows,
                    runSeconds, orders / runSeconds, (orderRows + itemRows) / runSeconds);
        std::printf("baseline:    same rows in %.3f s: %.0f orders/s, %.0f rows/s\n", baseSeconds,
                    orders / baseSeconds, (orderRows + itemRows) / baseSeconds);
        std::printf("ratio to baseline: %.2f (target 3.00 or less)\n", runSeconds / baseSeconds);
        std::printf("peak memory: %.1f MB after the posting run, %.1f MB at the end\n", runPeak,
                    peakMegabytes());
        return 0;
    } catch (const rp::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // Reached only after an exception. Status 1 is a failed run or a mismatch, 2 is wrong
    // arguments.
    return 1;
}
