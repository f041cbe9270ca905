#pragma once

namespace rp {

class Connection;

// A scoped transaction: rolls back unless committed. After a rollback every
// cursor on the connection re-reads its rows, so nothing shows a row that is gone.
class Transaction {
public:
    enum class Mode { Deferred, Immediate };  // Immediate takes the write lock at once

    explicit Transaction(Connection& connection, Mode mode = Mode::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    Connection& connection_;
    bool open_ = false;
};

}  // namespace rp
