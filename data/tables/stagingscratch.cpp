/*
 * Keeps two temporary tables on the staging connection: one maps an order number to its first
 * staged row, the other holds its latest remarks and whether they were applied. The constructor
 * creates and empties them before any other method can name them. The tables belong to the
 * connection, so two objects on the same one would share rows, and creating or destroying either
 * clears both.
 */
#include "data/tables/stagingscratch.h"

#include <exception>

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/tables/tablewriter.h"

namespace rp {

StagingScratch::StagingScratch(Connection& staging) : c_(staging) {
    for (const char* sql :
         {"CREATE TEMP TABLE IF NOT EXISTS rp_numeros (numero TEXT PRIMARY KEY, linha INTEGER) WITHOUT "
          "ROWID",
          "CREATE TEMP TABLE IF NOT EXISTS rp_observacoes (numero TEXT PRIMARY KEY, texto TEXT, "
          "aplicada INTEGER)"})
        Statement(c_, QString::fromLatin1(sql)).execute();
    // The tables may already exist from an earlier object on this connection, with its rows still
    // in them.
    clear();
}

StagingScratch::~StagingScratch() {
    // An exception leaving a destructor would end the program. Rows left behind by a failure are
    // removed by the next constructor.
    try {
        clear();
    } catch (const std::exception&) {
    }
}

void StagingScratch::clear() {
    c_.cached(QStringLiteral("DELETE FROM temp.rp_numeros")).execute();
    clearRemarks();
}

std::optional<qint64> StagingScratch::stagedRow(const QString& numero) {
    Statement& s = c_.cached(QStringLiteral("SELECT linha FROM temp.rp_numeros WHERE numero = ?"));
    s.bindText(0, numero);
    const QVariant row = s.scalar();
    if (row.isNull()) return std::nullopt;
    return row.toLongLong();
}

void StagingScratch::addStaged(const QString& numero, qint64 row) {
    // OR IGNORE keeps the first row: adding "123" with row 5 and then with row 9 leaves 5.
    Statement& s =
        c_.cached(QStringLiteral("INSERT OR IGNORE INTO temp.rp_numeros (numero, linha) VALUES (?, ?)"));
    s.bindText(0, numero);
    s.bindInt64(1, row);
    s.execute();
}

void StagingScratch::addStagedRows(const TableWriter& pedidos) {
    // The ordered SELECT makes the first row of each number the one kept. Numbers already noted
    // stay unchanged.
    c_.cached(
          QStringLiteral("INSERT OR IGNORE INTO temp.rp_numeros (numero, linha) SELECT %1, rowid FROM %2%3")
              .arg(pedidos.column(pedidos.field(QStringLiteral("NUMERO"))), pedidos.table(),
                   pedidos.orderBy()))
        .execute();
}

void StagingScratch::clearRemarks() {
    c_.cached(QStringLiteral("DELETE FROM temp.rp_observacoes")).execute();
}

void StagingScratch::putRemark(const QString& numero, const QString& body) {
    // Replacing the whole row also sets aplicada back to 0, so new remarks count as not yet
    // applied.
    Statement& s = c_.cached(QStringLiteral(
        "INSERT OR REPLACE INTO temp.rp_observacoes (numero, texto, aplicada) VALUES (?, ?, 0)"));
    s.bindText(0, numero);
    s.bindText(1, body);
    s.execute();
}

std::optional<QString> StagingScratch::remark(const QString& numero) {
    Statement& s = c_.cached(QStringLiteral("SELECT texto FROM temp.rp_observacoes WHERE numero = ?"));
    s.bindText(0, numero);
    const QVariant text = s.scalar();
    if (text.isNull()) return std::nullopt;
    return text.toString();
}

void StagingScratch::markApplied(const QString& numero) {
    // This changes nothing for a number without a remarks row, and applied() then stays false.
    Statement& s = c_.cached(QStringLiteral("UPDATE temp.rp_observacoes SET aplicada = 1 WHERE numero = ?"));
    s.bindText(0, numero);
    s.execute();
}

bool StagingScratch::applied(const QString& numero) {
    Statement& s = c_.cached(QStringLiteral("SELECT aplicada FROM temp.rp_observacoes WHERE numero = ?"));
    s.bindText(0, numero);
    return s.scalar().toLongLong() == 1;
}

}  // namespace rp
