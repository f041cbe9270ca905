/*
 * Brackets work on a connection between BEGIN and COMMIT or ROLLBACK for the life of an object.
 * Transaction and ReadSnapshot share the connection's transactionDepth_, set to 1 only once BEGIN
 * has succeeded. Transaction refuses a connection whose depth is above 0, while ReadSnapshot
 * passes over one already in a transaction and leaves its ending to whoever began it.
 */
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "data/databases.h"
#include "data/errors.h"
#include "data/sqliteerror.h"

namespace rp {

namespace {
void run(Connection& c, const QString& sql) {
    QSqlQuery q(c.database());
    if (!q.exec(sql)) {
        const QString text = q.lastError().text();
        if (text.contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
            text.contains(QLatin1String("busy"), Qt::CaseInsensitive))
            throw DatabaseError(
                QStringLiteral(
                    "O banco de dados %1 está em uso por outro programa; tente de novo em instantes (%2)")
                    .arg(c.filePath(), text));
        const QString described = sqliteerror::describe(q.lastError().nativeErrorCode().toInt(), c.filePath(),
                                                        q.lastError().databaseText());
        throw DatabaseError(described.isEmpty() ? text : described);
    }
}
}  // namespace

Transaction::Transaction(Connection& connection, Mode mode) : connection_(connection) {
    if (connection_.transactionDepth_ > 0)
        throw DatabaseError(QStringLiteral("Transação já iniciada em %1").arg(connection_.filePath()));
    run(connection_, mode == Mode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    connection_.transactionDepth_ = 1;
    open_ = true;
}

Transaction::~Transaction() {
    if (open_) {
        // An exception leaving a destructor would end the program, so whatever rollback throws is
        // dropped.
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    if (!open_) return;
    // A failed COMMIT throws with open_ still true, so the destructor rolls back.
    run(connection_, QStringLiteral("COMMIT"));
    open_ = false;
    connection_.transactionDepth_ = 0;
}

void Transaction::rollback() {
    if (!open_) return;
    open_ = false;
    connection_.transactionDepth_ = 0;
    QSqlQuery q(connection_.database());
    q.exec(QStringLiteral("ROLLBACK"));
    // Comes after ROLLBACK so that the cursors read the restored rows.
    connection_.refreshCursors();
}

ReadSnapshot::ReadSnapshot(std::initializer_list<Connection*> connections) {
    for (Connection* c : connections) {
        // A connection listed twice is begun once, as SQLite does not nest BEGIN.
        if (!c || c->inTransaction() || std::find(held_.begin(), held_.end(), c) != held_.end()) continue;
        run(*c, QStringLiteral("BEGIN"));
        c->transactionDepth_ = 1;
        held_.push_back(c);
    }
}

ReadSnapshot::~ReadSnapshot() {
    for (Connection* c : held_) {
        QSqlQuery q(c->database());
        q.exec(QStringLiteral("COMMIT"));
        c->transactionDepth_ = 0;
    }
}

}  // namespace rp
