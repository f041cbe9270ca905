#pragma once

#include <QString>
#include <initializer_list>
#include <memory>
#include <vector>

namespace rp {

class Connection;

// A scoped transaction: rolls back unless committed. After a rollback every
// cursor on the connection re-reads its rows, so nothing shows a row that is gone.
class Transaction {
public:
    enum class Mode { Deferred, Immediate };  // Immediate takes the write lock at once

    // Immediate on SQLite locks the whole file for writing. On PostgreSQL it
    // locks writeTable (the stored name) against every other writer, as the
    // transaction's first statement, and reads one snapshot taken after the
    // lock (repeatable read): what every earlier writer committed; a wait
    // longer than the busy time-out ends in an error naming the table. Inserts made inside it may wait to
    // go together (BulkWriter) until the next statement or the commit.
    explicit Transaction(Connection& connection, Mode mode = Mode::Deferred, const QString& writeTable = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    Connection& connection_;
    bool open_ = false;
};

// The transactions of one run on several databases: one per connection, each
// begun with the write lock on a table at the run's first write there, and
// committed together in the order they were begun. A run that also writes a
// database of its own commits this set first and its own transaction after:
// a failure between the two leaves only rows that running it again writes
// again the same. Whatever is not committed rolls back.
class TransactionSet {
public:
    TransactionSet();
    ~TransactionSet();
    TransactionSet(const TransactionSet&) = delete;
    TransactionSet& operator=(const TransactionSet&) = delete;

    // Nothing when the connection is inside a transaction already (this
    // set's, or the caller's own).
    void join(Connection& connection, const QString& writeTable);
    void commit();  // throws on the first that fails; those after it roll back
    void rollback();

private:
    std::vector<std::unique_ptr<Transaction>> open_;
};

// One consistent view of the databases a run only reads: a read transaction
// on each connection given (once, and none on a connection already inside a
// transaction, which sees its own), held until the snapshot ends. Every
// look-up then reads the same state, without taking and dropping SQLite's
// locks once per statement. Never give it a connection the run writes
// outside a transaction: those writes would wait for the snapshot's end.
class ReadSnapshot {
public:
    explicit ReadSnapshot(std::initializer_list<Connection*> connections);
    ~ReadSnapshot();  // ends the reads; nothing was written, so nothing is undone
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    std::vector<Connection*> held_;
};

}  // namespace rp
