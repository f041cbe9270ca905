/*
 * Remembers how each staged order arrived, in RP_PEDIDOS_ORIGEM, keyed by the order's row ID in
 * the staging table: its number, date and client, plus a flag for later edits. posted() joins
 * these values with the rep to look the orders up in the posting journal, so an order is still
 * recognized after its staged row has been changed. notPostableReason() and requirePostable()
 * refuse a staged set whose owner is unknown or in which an order has no origin. No transaction is
 * opened here; the writes belong to whatever the caller has open on the connection.
 */
#include "data/journals/stagedorigin.h"

#include <QDate>
#include <QVector>

#include "data/backend/databases.h"
#include "data/backend/sqltext.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/journals/owntables.h"
#include "data/journals/stagedset.h"
#include "data/tables/declarations.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/tablesql.h"

namespace rp::stagedorigin {

namespace {

// Identities read and looked up per statement.
constexpr int kBatch = 500;

// The name is quoted because it is put into the SQL text; an identifier cannot be bound as a
// parameter.
QString stagedOrdersTable(Connection& staging) {
    return quoteIdentifier(staging.storedTableName(decl::Pedidos().tableName()));
}

QString stagedRowId(Connection& staging) {
    return staging.rowIdColumn(staging.storedTableName(decl::Pedidos().tableName()));
}

}  // namespace

// Gives a date as YYYY-MM-DD, and a value that does not convert to a date as its own text. The
// result becomes part of the posting journal's key in posted(), so changing the form would stop
// stored origins from matching.
QString dayText(const QVariant& data) {
    if (data.isNull()) return {};
    const QDate d = data.toDate();
    return d.isValid() ? d.toString(Qt::ISODate) : data.toString();
}

void record(Connection& staging, qint64 pedido, const QString& numero, const QVariant& data,
            const QString& cliente) {
    // A row identity the table hands out again replaces what it had.
    forget(staging, pedido);
    // EDITADO starts at 0, so recording an order again also clears an earlier edit mark.
    Statement& s = staging.cached(QStringLiteral(
        "INSERT INTO RP_PEDIDOS_ORIGEM (PEDIDO, NUMERO, DATA, CLIENTE, EDITADO) VALUES (?, ?, ?, ?, 0)"));
    s.reset();
    s.bindInt64(0, pedido);
    s.bindText(1, numero);
    s.bindText(2, dayText(data));
    s.bindText(3, cliente);
    s.execute();
}

// Takes the origin from the staged row as it is now, so it has to run before the order is edited;
// afterwards the edited values would be recorded as the ones that arrived.
void recordAsStored(Connection& staging, qint64 pedido) {
    const TableDecl& decl = decl::Pedidos();
    const QString table = staging.storedTableName(decl.tableName());
    const TableSql sql(decl, table);
    const int numero = decl.fieldIndex(QStringLiteral("NUMERO"));
    const int data = decl.fieldIndex(QStringLiteral("DATA"));
    const int cliente = decl.fieldIndex(QStringLiteral("CLIENTE"));
    Statement& read = staging.cached(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                                         .arg(sql.column(numero), sql.column(data), sql.column(cliente),
                                              sql.table(), staging.rowIdColumn(table)));
    read.reset();
    read.bindInt64(0, pedido);
    QVariantList values;
    read.forEachRow([&](const Statement& row) {
        // Decoded by each field's kind first, so that dayText() receives the logical date and not
        // its stored form.
        values = {fieldcodec::fromStored(decl.fields[numero].kind, row.column(0)),
                  fieldcodec::fromStored(decl.fields[data].kind, row.column(1)),
                  fieldcodec::fromStored(decl.fields[cliente].kind, row.column(2))};
    });
    // No staged order has this row ID. Returning here leaves any origin already recorded for it
    // untouched.
    if (values.isEmpty()) return;
    record(staging, pedido, values[0].toString(), values[1], values[2].toString());
}

// Deleting an origin that does not exist changes nothing, which lets record() call this every
// time.
void forget(Connection& staging, qint64 pedido) {
    Statement& s = staging.cached(QStringLiteral("DELETE FROM RP_PEDIDOS_ORIGEM WHERE PEDIDO = ?"));
    s.reset();
    s.bindInt64(0, pedido);
    s.execute();
}

// Only the flag changes. Number, date and client keep the values that arrived, so the order can
// still be found in the posting journal. An order without an origin gets none from this.
void markEdited(Connection& staging, qint64 pedido) {
    Statement& s =
        staging.cached(QStringLiteral("UPDATE RP_PEDIDOS_ORIGEM SET EDITADO = 1 WHERE PEDIDO = ?"));
    s.reset();
    s.bindInt64(0, pedido);
    s.execute();
}

// Removes the origins but not the staged orders; any order still staged then counts as lacking its
// origin in notPostableReason().
void clear(Connection& staging) {
    Statement& s = staging.cached(QStringLiteral("DELETE FROM RP_PEDIDOS_ORIGEM"));
    s.reset();
    s.execute();
}

// Maps the row ID of each staged order found in the posting journal to its entry; orders not found
// there are left out. The origin table does not store the rep, so vendedor becomes part of every
// key and must be the rep the staged set belongs to.
QHash<qint64, Posted> posted(Connection& staging, Connection& journal, const QString& vendedor) {
    QHash<qint64, Posted> found;
    Statement& read =
        staging.cached(QStringLiteral("SELECT PEDIDO, NUMERO, DATA, CLIENTE, EDITADO FROM RP_PEDIDOS_ORIGEM "
                                      "WHERE PEDIDO > ? ORDER BY PEDIDO LIMIT %1")
                           .arg(kBatch));
    PostingJournal postingJournal(journal);
    // Each read continues after the last row ID seen, starting below 0 so that 0 itself would be
    // included.
    qint64 after = -1;
    for (;;) {
        struct Origin {
            qint64 pedido;
            PostingJournal::Key key;
            bool edited;
        };
        // The whole batch is gathered before the journal is asked, so there is one lookup call per
        // batch, not one per order.
        QVector<Origin> batch;
        read.reset();
        read.bindInt64(0, after);
        read.forEachRow([&](const Statement& row) {
            batch.append(
                {row.columnInt64(0),
                 {vendedor, row.column(1).toString(), row.column(2).toString(), row.column(3).toString()},
                 row.columnInt64(4) != 0});
        });
        if (batch.isEmpty()) break;
        // ORDER BY PEDIDO makes the last row the highest ID, so the next read neither repeats nor
        // skips one.
        after = batch.last().pedido;
        QVector<PostingJournal::Key> keys;
        keys.reserve(batch.size());
        for (const Origin& o : batch) keys.append(o.key);
        const QHash<QString, PostingJournal::Entry> entries = postingJournal.postedAmong(keys, kBatch);
        for (const Origin& o : batch) {
            // Looked up by key text, so two staged orders with the same identity both receive the
            // entry.
            const auto it = entries.constFind(PostingJournal::keyText(o.key));
            if (it != entries.cend()) found.insert(o.pedido, Posted{o.key, it.value(), o.edited});
        }
        // A short batch is the last. 1200 origins are read as 500, 500 and 200; with exactly 1000,
        // a third read comes back empty and ends the loop above.
        if (batch.size() < kBatch) break;
    }
    return found;
}

// Begins in lower case and has no full stop because both messages below place it after a semicolon
// and close the sentence themselves.
QString reimportHint() {
    return QStringLiteral(
        "importe de novo os arquivos do vendedor, que estão na pasta importados/ da pasta de trabalho "
        "(receber-pedidos gerar VENDEDOR --arquivo importados/ARQUIVO --descartar)");
}

// Returns the first reason that applies, or an empty text when there is none. With nothing staged
// there is nothing to refuse, so that is settled before the owner is looked at.
QString notPostableReason(Connection& staging) {
    const QString table = stagedOrdersTable(staging);
    Statement& count = staging.cached(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    count.reset();
    const qint64 staged = count.scalar().toLongLong();
    if (staged == 0) return {};
    if (stagedset::owner(staging).isEmpty())
        return QStringLiteral(
                   "Não se sabe de que vendedor são os %1 pedidos recebidos (importados por uma "
                   "versão anterior do programa): não serão atualizados nem verificados; %2.")
            .arg(staged)
            .arg(reimportHint());
    // Counts staged orders without an origin row; an origin whose order is gone does not matter
    // here. One such order is enough to refuse the whole set: with 3 of 10 lacking it, the message
    // says "3 dos 10".
    Statement& missing =
        staging.cached(QStringLiteral("SELECT count(*) FROM %1 AS p WHERE NOT EXISTS "
                                      "(SELECT 1 FROM RP_PEDIDOS_ORIGEM AS o WHERE o.PEDIDO = p.%2)")
                           .arg(table, stagedRowId(staging)));
    missing.reset();
    const qint64 without = missing.scalar().toLongLong();
    if (without > 0)
        return QStringLiteral(
                   "%1 dos %2 pedidos recebidos não têm a identificação com que chegaram do "
                   "aparelho (importados por uma versão anterior do programa): não serão "
                   "atualizados nem verificados; %3.")
            .arg(without)
            .arg(staged)
            .arg(reimportHint());
    return {};
}

// The same check for callers that must stop: the reason becomes the exception's text.
void requirePostable(Connection& staging) {
    const QString reason = notPostableReason(staging);
    if (!reason.isEmpty()) throw Error(reason);
}

}  // namespace rp::stagedorigin
