/*
 * Keeps one row in RP_LOTE that tells whose orders are staged and which run brought them. setOwner
 * replaces that row, owner and batch read it back, and requireOwner compares its code with the one
 * about to be used. The statements come from the connection's cache, so they are reset before use.
 */
#include "data/journals/stagedset.h"

#include <QDateTime>

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/base/journaltime.h"
#include "data/journals/runjournal.h"

namespace rp::stagedset {

QString owner(Connection& staging) {
    Statement& s = staging.cached(QStringLiteral("SELECT VENDEDOR FROM RP_LOTE LIMIT 1"));
    s.reset();
    return s.scalar().toString();
}

QString batch(Connection& staging) {
    Statement& s = staging.cached(QStringLiteral("SELECT LOTE FROM RP_LOTE LIMIT 1"));
    s.reset();
    return s.scalar().toString();
}

// The delete and the insert rely on the caller's transaction: a failure between them would
// otherwise leave no owner.
void setOwner(Connection& staging, const QString& code, const QString& batch) {
    Statement& clear = staging.cached(QStringLiteral("DELETE FROM RP_LOTE"));
    clear.reset();
    clear.execute();
    Statement& s = staging.cached(QStringLiteral(
        "INSERT INTO RP_LOTE (VENDEDOR, IMPORTADO_EM, USUARIO, MAQUINA, LOTE) VALUES (?, ?, ?, ?, ?)"));
    s.reset();
    s.bind(0, code);
    s.bind(1, journaltime::toStored(QDateTime::currentDateTime()));
    s.bind(2, RunJournal::currentUser());
    s.bind(3, RunJournal::currentMachine());
    s.bind(4, batch);
    s.execute();
}

void requireOwner(Connection& staging, const QString& code) {
    const QString staged = owner(staging);
    // The texts are compared exactly: "007" against "7" throws.
    if (!staged.isEmpty() && staged != code)
        throw Error(
            QStringLiteral("Os pedidos recebidos são do vendedor %1, não do vendedor %2: "
                           "importe os arquivos do vendedor %2 (Gerar Vendas) ou informe o vendedor %1")
                .arg(staged, code));
}

}  // namespace rp::stagedset
