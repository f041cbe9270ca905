#include "data/postingjournal.h"

#include "data/bulkwriter.h"
#include "data/databases.h"
#include "data/journaltime.h"
#include "data/statement.h"

namespace rp {

PostingJournal::PostingJournal(Connection& connection) : connection_(connection) {}

PostingJournal::~PostingJournal() = default;

QString PostingJournal::keyText(const Key& key) {
    // The unit separator cannot come from a sales file's fixed-width fields.
    const QChar sep(0x1f);
    // Without the separator, numero "12" with data "3" would give the same text as numero "1" with
    // data "23".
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
        // Should two rows share a key, the one read last replaces the other.
        posted.insert(keyText(key),
                      Entry{row.column(3).toString(), journaltime::fromStored(row.column(4).toString()),
                            int(row.columnInt64(5))});
    });
    return posted;
}

// COALESCE makes an empty table answer 1. Nothing is reserved: the number moves on only once a row
// carrying it is stored.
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

}  // namespace rp
