#include "data/postingjournal.h"

#include <QStringList>
#include <algorithm>

#include "data/databases.h"
#include "data/journaltime.h"
#include "data/statement.h"

namespace rp {

PostingJournal::PostingJournal(Connection& connection) : connection_(connection) {}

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
    // One statement text for every batch: a shorter last batch repeats its
    // last number, which finds nothing more.
    QStringList marks;
    for (int i = 0; i < batch; ++i) marks << QStringLiteral("?");
    Statement& s = connection_.cached(
        QStringLiteral(
            "SELECT NUMERO, DATA, CLIENTE, CODIGO, ATUALIZADO_EM, EXECUCAO FROM RP_PEDIDOS_ATUALIZADOS "
            "WHERE VENDEDOR = ? AND NUMERO IN (%1)")
            .arg(marks.join(QStringLiteral(", "))));
    for (qsizetype from = 0; from < keys.size(); from += batch) {
        const QString& vendedor = keys[from].vendedor;
        s.reset();
        s.bindText(0, vendedor);
        for (int i = 0; i < batch; ++i)
            s.bindText(1 + i, keys[std::min<qsizetype>(from + i, keys.size() - 1)].numero);
        s.forEachRow([&](const Statement& row) {
            const Key key{vendedor, row.column(0).toString(), row.column(1).toString(),
                          row.column(2).toString()};
            posted.insert(keyText(key),
                          Entry{row.column(3).toString(), journaltime::fromStored(row.column(4).toString()),
                                int(row.columnInt64(5))});
        });
    }
    return posted;
}

int PostingJournal::nextRun() {
    Statement& s = connection_.cached(
        QStringLiteral("SELECT COALESCE(MAX(EXECUCAO), 0) + 1 FROM RP_PEDIDOS_ATUALIZADOS"));
    s.reset();
    return s.scalar().toInt();
}

void PostingJournal::record(const Key& key, const QString& codigo, const QDateTime& when, int execucao) {
    Statement& s =
        connection_.cached(QStringLiteral("INSERT INTO RP_PEDIDOS_ATUALIZADOS (EXECUCAO, VENDEDOR, NUMERO, "
                                          "DATA, CLIENTE, CODIGO, ATUALIZADO_EM) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    s.reset();
    s.bind(0, qint64(execucao));
    s.bind(1, key.vendedor);
    s.bind(2, key.numero);
    s.bind(3, key.data);
    s.bind(4, key.cliente);
    s.bind(5, codigo);
    s.bind(6, journaltime::toStored(when));
    // With the order's rows: on PostgreSQL they all go together at the commit.
    s.executeLater();
}

}  // namespace rp
