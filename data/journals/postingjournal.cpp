#include "data/journals/postingjournal.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "data/backend/bulkwriter.h"
#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/base/journaltime.h"

namespace rp {

PostingJournal::PostingJournal(Connection& connection) : connection_(connection) {}

PostingJournal::~PostingJournal() = default;

QString PostingJournal::keyText(const Key& key) {
    // The unit separator cannot come from a sales file's fixed-width fields.
    const QChar sep(0x1f);
    return key.vendedor + sep + key.numero + sep + key.data + sep + key.cliente;
}

QHash<QString, PostingJournal::Entry> PostingJournal::postedOf(const QString& vendedor) {
    Statement& s = connection_.cached(QStringLiteral(
        "SELECT NUMERO, DATA, CLIENTE, CODIGO, ATUALIZADO_EM, EXECUCAO FROM RP_PEDIDOS_ATUALIZADOS "
        "WHERE VENDEDOR = ?"));
    QHash<QString, Entry> posted;
    s.reset();
    s.bind(0, vendedor);
    s.forEachRow([&](const Statement& row) {
        const Key key{vendedor, row.column(0).toString(), row.column(1).toString(), row.column(2).toString()};
        posted.insert(keyText(key),
                      Entry{row.column(3).toString(), journaltime::fromStored(row.column(4).toString()),
                            int(row.columnInt64(5))});
    });
    return posted;
}

QHash<QString, PostingJournal::Entry> PostingJournal::postedAmong(const QVector<Key>& keys, int batch) {
    QHash<QString, Entry> posted;
    if (keys.isEmpty()) return posted;
    batch = std::max(1, batch);
    const auto keep = [&](const QString& vendedor, const Statement& row) {
        const Key key{vendedor, row.column(0).toString(), row.column(1).toString(), row.column(2).toString()};
        posted.insert(keyText(key),
                      Entry{row.column(3).toString(), journaltime::fromStored(row.column(4).toString()),
                            int(row.columnInt64(5))});
    };
    if (connection_.isPostgres()) {
        // On a server each number is its own probe of the (VENDEDOR, NUMERO, …)
        // index. Asked as one IN list, the server plans from statistics taken
        // before the run, which know nothing of the rows this run's earlier
        // batches wrote into the journal: it reads every row of the rep and
        // filters them, a read that grows with each batch of a long posting.
        // Each number joined to its own subquery (kept apart by OFFSET 0) is a
        // probe on both columns whatever the statistics say, so the plan the
        // server keeps for the statement stays right as the journal grows.
        // The numbers go as one array: a rep's numbers in one round trip.
        Statement& s = connection_.cached(
            QStringLiteral("SELECT j.NUMERO, j.DATA, j.CLIENTE, j.CODIGO, j.ATUALIZADO_EM, j.EXECUCAO "
                           "FROM unnest(CAST(? AS text[])) AS k (NUMERO) CROSS JOIN LATERAL (SELECT * FROM "
                           "RP_PEDIDOS_ATUALIZADOS WHERE VENDEDOR = ? AND NUMERO = k.NUMERO OFFSET 0) AS j"));
        for (qsizetype from = 0; from < keys.size();) {
            const QString& vendedor = keys[from].vendedor;
            QStringList numeros;
            qsizetype to = from;
            for (; to < keys.size() && keys[to].vendedor == vendedor; ++to) {
                QString numero = keys[to].numero;
                numero.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                    .replace(QLatin1Char('"'), QStringLiteral("\\\""));
                numeros << QLatin1Char('"') + numero + QLatin1Char('"');
            }
            s.reset();
            s.bindText(0, QLatin1Char('{') + numeros.join(QLatin1Char(',')) + QLatin1Char('}'));
            s.bindText(1, vendedor);
            s.forEachRow([&](const Statement& row) { keep(vendedor, row); });
            from = to;
        }
        return posted;
    }
    // One statement text for every batch: a shorter last batch repeats its
    // last number, which finds nothing more.
    QStringList marks;
    for (int i = 0; i < batch; ++i) marks << QStringLiteral("?");
    Statement& s = connection_.cached(
        QStringLiteral("SELECT NUMERO, DATA, CLIENTE, CODIGO, ATUALIZADO_EM, EXECUCAO FROM "
                       "RP_PEDIDOS_ATUALIZADOS WHERE VENDEDOR = ? AND NUMERO IN (%1)")
            .arg(marks.join(QStringLiteral(", "))));
    for (qsizetype from = 0; from < keys.size(); from += batch) {
        const QString& vendedor = keys[from].vendedor;
        s.reset();
        s.bindText(0, vendedor);
        for (int i = 0; i < batch; ++i)
            s.bindText(1 + i, keys[std::min<qsizetype>(from + i, keys.size() - 1)].numero);
        s.forEachRow([&](const Statement& row) { keep(vendedor, row); });
    }
    return posted;
}

int PostingJournal::nextRun() {
    Statement& s = connection_.cached(
        QStringLiteral("SELECT COALESCE(MAX(EXECUCAO), 0) + 1 FROM RP_PEDIDOS_ATUALIZADOS"));
    s.reset();
    return s.scalar().toInt();
}

void PostingJournal::openRecords() {
    records_ = std::make_unique<BulkWriter>(
        connection_, QStringLiteral("RP_PEDIDOS_ATUALIZADOS"),
        QStringList{QStringLiteral("EXECUCAO"), QStringLiteral("VENDEDOR"), QStringLiteral("NUMERO"),
                    QStringLiteral("DATA"), QStringLiteral("CLIENTE"), QStringLiteral("CODIGO"),
                    QStringLiteral("ATUALIZADO_EM")},
        QStringLiteral("RP_PEDIDOS_ATUALIZADOS"));
}

void PostingJournal::record(const Key& key, const QString& codigo, const QDateTime& when, int execucao) {
    if (!records_) openRecords();
    BulkWriter& w = *records_;
    w.bindInt64(0, execucao);
    w.bindText(1, key.vendedor);
    w.bindText(2, key.numero);
    w.bindText(3, key.data);
    w.bindText(4, key.cliente);
    w.bindText(5, codigo);
    w.bindText(6, journaltime::toStored(when));
    w.add();
}

QString PostingJournal::runHeading(int execucao) {
    return QStringLiteral("Execução %1 do diário de pedidos").arg(execucao);
}

QString PostingJournal::runLine(int execucao, int orders, const QString& firstCode, const QString& lastCode) {
    return runHeading(execucao) +
           QStringLiteral(": %1 %2, %3 a %4")
               .arg(orders)
               .arg(orders == 1 ? QStringLiteral("pedido") : QStringLiteral("pedidos"), firstCode, lastCode);
}

std::optional<PostingJournal::RunRange> PostingJournal::parseRunLine(const QString& line) {
    static const QRegularExpression form(
        QStringLiteral(R"(^Execução (\d+) do diário de pedidos: (\d+) pedidos?, (\S+) a (\S+)$)"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch()) return std::nullopt;
    return RunRange{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3), m.captured(4)};
}

void PostingJournal::forEachOfRun(const RunRange& range, const std::function<void(const QString&)>& fn) {
    // The range keeps the look-up on the journal's index of codes; the run
    // number picks the run's own rows among them.
    Statement& s = connection_.cached(
        QStringLiteral("SELECT NUMERO, CODIGO FROM RP_PEDIDOS_ATUALIZADOS WHERE CODIGO >= ? AND CODIGO <= ? "
                       "AND EXECUCAO = ? ORDER BY CODIGO, ID"));
    s.reset();
    s.bind(0, range.firstCode);
    s.bind(1, range.lastCode);
    s.bind(2, qint64(range.execucao));
    s.forEachRow([&](const Statement& row) {
        fn(QStringLiteral("Pedido %1 atualizado como %2")
               .arg(row.column(0).toString(), row.column(1).toString()));
    });
}

}  // namespace rp
