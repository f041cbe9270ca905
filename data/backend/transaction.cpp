/*
 * Opens, commits and undoes transactions on SQLite and PostgreSQL behind the same calls. A
 * connection holds one transaction at a time, marked by its transactionDepth_: 1 after the BEGIN,
 * 0 again at the end, with setTransaction() keeping a PgLink in step. TransactionSet is built on
 * Transaction, while ReadSnapshot sends its own BEGIN and COMMIT.
 */
#include "data/backend/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/backend/sqliteerror.h"
#include "data/backend/sqltext.h"
#include "data/base/errors.h"

namespace rp {

namespace {
// Turns a failed statement into a DatabaseError. On SQLite a lock held elsewhere gets its own
// message, other failures go through sqliteerror::describe(), and the driver's text stands in when
// that gives nothing.
void run(Connection& c, const QString& sql) {
    if (c.isPostgres()) return c.exec(sql);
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

Transaction::Transaction(Connection& connection, Mode mode, const QString& writeTable)
    : connection_(connection) {
    if (connection_.transactionDepth_ > 0)
        throw DatabaseError(QStringLiteral("Transação já iniciada em %1").arg(connection_.filePath()));
    if (PgLink* pg = connection_.pg()) {
        // A locked write sees one snapshot, taken by its first read after the
        // lock (LOCK and SET take none): everything committed before the lock
        // was granted, and nothing after.
        const bool locked = mode == Mode::Immediate && !writeTable.isEmpty();
        // One round trip: the three statements go in one message.
        const QString begin = locked
                                  ? QStringLiteral(
                                        "BEGIN ISOLATION LEVEL REPEATABLE READ; SET LOCAL lock_timeout = %1; "
                                        "LOCK TABLE %2 IN SHARE ROW EXCLUSIVE MODE")
                                        .arg(DatabaseRegistry::lockWaitSeconds() * 1000)
                                        .arg(quoteIdentifier(writeTable))
                                  : QStringLiteral("BEGIN");
        // Marked open before the BEGIN is sent, because rollback() returns at once when open_ is
        // false and the handler below relies on it.
        connection_.transactionDepth_ = 1;
        open_ = true;
        try {
            pg->exec(begin);
        } catch (const DatabaseError& e) {
            // The table this lock is for, should the server not have shown it
            // (asked before the rollback, which is a statement of its own).
            const QString text =
                pg->lastState() == QLatin1String("55P03") ? pg->lockText(e.text(), writeTable) : QString();
            // Called by hand because a constructor that throws gets no destructor call; without it
            // the connection would stay marked as in a transaction.
            rollback();
            if (text.isEmpty()) throw;
            throw DatabaseError(text);
        }
        pg->setTransaction(true);
        return;
    }
    // On SQLite the marks come after the BEGIN: if it throws, no transaction exists and the depth
    // is still 0.
    run(connection_, mode == Mode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    connection_.transactionDepth_ = 1;
    open_ = true;
}

Transaction::~Transaction() {
    if (open_) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    if (!open_) return;
    if (PgLink* pg = connection_.pg())
        pg->commit();  // the rows waiting go first
    else
        run(connection_, QStringLiteral("COMMIT"));
    // Reached only when the commit went through. If it threw, open_ is still true and the
    // destructor rolls back.
    open_ = false;
    connection_.transactionDepth_ = 0;
    if (PgLink* pg = connection_.pg()) {
        pg->setTransaction(false);
    }
}

void Transaction::rollback() {
    if (!open_) return;
    // Cleared before the ROLLBACK is sent, so one that fails is not tried again by the destructor.
    open_ = false;
    connection_.transactionDepth_ = 0;
    if (PgLink* pg = connection_.pg()) {
        // Has to precede the ROLLBACK, since inserts still waiting may go out with the next
        // statement.
        pg->discard();
        pg->setTransaction(false);
        try {
            pg->exec(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError&) {
            // a lost connection has nothing left to undo
        }
    } else {
        QSqlQuery q(connection_.database());
        // The result is not checked: SQLite ends the transaction itself on some errors, and
        // ROLLBACK then finds none.
        q.exec(QStringLiteral("ROLLBACK"));
    }
    // Comes last, so that the cursors read the rows as they are after the undo.
    connection_.refreshCursors();
}

ReadSnapshot::ReadSnapshot(std::initializer_list<Connection*> connections) {
    for (Connection* c : connections) {
        if (!c || c->inTransaction() || std::find(held_.begin(), held_.end(), c) != held_.end()) continue;
        // Neither BEGIN fixes the view yet: both databases take it at the first read that follows.
        run(*c, c->isPostgres() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY")
                                : QStringLiteral("BEGIN"));
        c->transactionDepth_ = 1;
        if (PgLink* pg = c->pg()) pg->setTransaction(true);
        held_.push_back(c);
    }
}

ReadSnapshot::~ReadSnapshot() {
    for (Connection* c : held_) {
        c->transactionDepth_ = 0;
        if (PgLink* pg = c->pg()) {
            pg->setTransaction(false);
            try {
                c->exec(QStringLiteral("COMMIT"));
            } catch (const DatabaseError&) {
                // nothing was written
            }
            continue;
        }
        QSqlQuery q(c->database());
        q.exec(QStringLiteral("COMMIT"));
    }
}

TransactionSet::TransactionSet() = default;

TransactionSet::~TransactionSet() {
    rollback();
}

void TransactionSet::join(Connection& connection, const QString& writeTable) {
    // A transaction the caller began is not in open_, so this set neither commits nor undoes it.
    if (connection.inTransaction()) return;
    open_.push_back(std::make_unique<Transaction>(connection, Transaction::Mode::Immediate, writeTable));
}

void TransactionSet::commit() {
    std::vector<std::unique_ptr<Transaction>> open;
    // Emptied first, so a later commit() or rollback() finds nothing. If the second of three
    // transactions fails, the first stays committed, and the second and third roll back when the
    // local vector is destroyed.
    open.swap(open_);
    // On a failure the transactions not yet committed roll back as they go.
    for (const std::unique_ptr<Transaction>& t : open) t->commit();
}

void TransactionSet::rollback() {
    std::vector<std::unique_ptr<Transaction>> open;
    open.swap(open_);
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        try {
            (*it)->rollback();
        } catch (...) {
        }
    }
}

}  // namespace rp
