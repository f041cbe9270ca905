#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct pg_conn;

namespace rp {

// Who holds the lock a connection's statement waits for. When a statement
// has waited a moment, a thread of its own asks the server (pg_locks and
// pg_stat_activity, over a connection of its own) which table the statement
// waits for and which session holds it, so that a wait that ends in a
// time-out can name both. A statement costs two atomic stores; the thread
// looks every half delay while statements run, and sleeps when none has run
// for a few seconds.
class PgLockWatch {
public:
    struct Holder {
        QString table;  // as the server names it, unquoted
        QString who;    // the holding session: its program, user, address and process
    };

    // uri: the watched connection's database; pid: its server process.
    PgLockWatch(const QString& uri, int pid, int delayMs);
    ~PgLockWatch();
    PgLockWatch(const PgLockWatch&) = delete;
    PgLockWatch& operator=(const PgLockWatch&) = delete;

    void setPid(int pid);  // after the watched connection was made again
    void begin();          // a statement was sent
    void end();            // its result is in
    // What the last statement's wait showed (empty when it did not wait long
    // or the server would not say); waits for a look-up under way.
    Holder lastSeen();

private:
    void watch();
    Holder lookUp(int pid);

    QString uri_;
    int delayMs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool looking_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> asleep_{false};
    std::atomic<unsigned> statement_{0};
    int pid_ = 0;
    Holder seen_;
    unsigned seenFor_ = 0;    // the statement seen_ is about
    pg_conn* own_ = nullptr;  // used by the thread only
    std::thread thread_;
};

}  // namespace rp
