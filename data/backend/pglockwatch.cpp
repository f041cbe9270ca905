/*
 * Finds out which table a slow statement waits for and which session blocks it. The watched
 * connection's side moves only atomics in begin() and end(), while the thread in watch() samples
 * them once a tick and calls lookUp() for a statement that is still the same one a tick later. The
 * answer goes into seen_ under the mutex, tagged with the statement's number, and lastSeen() hands
 * it out only while that number is current. So lastSeen() must be called before the next begin().
 */
#include "data/backend/pglockwatch.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>

namespace rp {

// The thread starts inside the initialiser list; thread_ is declared last in the class, so every
// member that watch() reads already exists by then.
PgLockWatch::PgLockWatch(const QString& uri, int pid, int delayMs)
    : uri_(uri), delayMs_(delayMs), pid_(pid), thread_([this] { watch(); }) {}

PgLockWatch::~PgLockWatch() {
    {
        // Setting stop_ under the mutex keeps the thread from testing it, missing the change and
        // then sleeping through the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Only after the join, since the thread may be using own_ until it ends.
    if (own_) PQfinish(own_);
}

void PgLockWatch::setPid(int pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    pid_ = pid;
}

void PgLockWatch::begin() {
    // The number changes before running_ is set, so a thread that sees the statement running does
    // not take it for the previous one.
    ++statement_;
    running_ = true;
    if (asleep_) {
        // The thread sets asleep_ and then tests running_, while this side sets running_ and then
        // tests asleep_, so at least one notices the other. Taking the mutex waits until the
        // thread is really in its wait, where the notification reaches it.
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }
}

void PgLockWatch::end() {
    running_ = false;
}

PgLockWatch::Holder PgLockWatch::lastSeen() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !looking_; });
    // What a wait showed belongs to that statement alone.
    return seenFor_ == statement_ ? seen_ : Holder();
}

void PgLockWatch::watch() {
    // With a delay of 1000 ms the tick is 500 ms, and a statement is looked up between one and two
    // ticks after it began. The minimum of 1 ms keeps a tiny delay from making the loop spin.
    const auto tick = std::chrono::milliseconds(std::max(1, delayMs_ / 2));
    unsigned looked = 0;  // the statement already looked up
    unsigned last = statement_;
    int idle = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // With a 500 ms tick the seventh idle pass (3500 ms) is the first above three seconds, and
        // the thread goes to sleep.
        if (!running_ && ++idle * tick > std::chrono::seconds(3)) {
            asleep_ = true;
            changed_.wait(lock, [this] { return stop_ || running_; });
            asleep_ = false;
            idle = 0;
            last = statement_;
            continue;
        }
        changed_.wait_for(lock, tick, [this] { return stop_; });
        if (stop_) break;
        const unsigned now = statement_;
        // The same statement still running a whole tick later has waited at
        // least that long: whose lock is it?
        if (running_ && now == last && now != looked) {
            looked = now;
            idle = 0;
            looking_ = true;
            const int pid = pid_;
            // The query runs without the mutex, so begin(), setPid() and the destructor's stop are
            // not held up by the network; looking_ makes lastSeen() wait for it meanwhile.
            lock.unlock();
            const Holder found = lookUp(pid);
            lock.lock();
            looking_ = false;
            // If another statement began during the look-up, the answer is about an earlier wait
            // and is dropped.
            if (statement_ == now) {
                seen_ = found;
                seenFor_ = now;
            }
            changed_.notify_all();
        }
        if (running_) idle = 0;
        last = now;
    }
}

PgLockWatch::Holder PgLockWatch::lookUp(int pid) {
    if (!own_ || PQstatus(own_) != CONNECTION_OK) {
        if (own_) PQfinish(own_);
        const QByteArray dbname = uri_.toUtf8();
        const char* keywords[] = {"connect_timeout", "dbname", "application_name", "options", nullptr};
        const char* values[] = {"5", dbname.constData(), "receber-pedidos", "-c statement_timeout=5000",
                                nullptr};
        // The final 1 lets libpq expand the URI given as dbname. Later entries win over earlier
        // ones, so the URI may set its own connect_timeout, but not the application name or the
        // options. A failed connection stays in own_ and is closed at the next look-up.
        own_ = PQconnectdbParams(keywords, values, 1);
        if (PQstatus(own_) != CONNECTION_OK) return {};
    }
    // The table the statement waits for (a row lock shows its table as a
    // tuple lock) and the oldest session that blocks it.
    static const char* const sql =
        "SELECT (SELECT l.relation::regclass::text FROM pg_locks l WHERE l.pid = $1 AND l.relation IS NOT "
        "NULL "
        "AND (NOT l.granted OR l.locktype = 'tuple') ORDER BY l.granted LIMIT 1), "
        "b.application_name, b.usename, host(b.client_addr), b.pid "
        "FROM (SELECT 1) o LEFT JOIN LATERAL (SELECT a.* FROM pg_stat_activity a "
        "WHERE a.pid = ANY (pg_blocking_pids($1)) ORDER BY a.backend_start LIMIT 1) b ON true";
    const QByteArray text = QByteArray::number(pid);
    const char* params[] = {text.constData()};
    PGresult* r = PQexecParams(own_, sql, 1, nullptr, params, nullptr, nullptr, 0);
    Holder h;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        const auto at = [r](int c) { return QString::fromUtf8(PQgetvalue(r, 0, c)); };
        h.table = at(0);
        // The cast from regclass quotes names that need it: "a""b" becomes a"b here.
        if (h.table.size() > 1 && h.table.startsWith(QLatin1Char('"')) && h.table.endsWith(QLatin1Char('"')))
            h.table =
                h.table.mid(1, h.table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        // A null process number means that no blocking session was found, and who stays empty.
        // Other null columns read as empty text and are left out, such as the address of a session
        // on a local socket.
        if (!PQgetisnull(r, 0, 4)) {
            QStringList parts;
            const QString program = at(1).trimmed();
            parts << (program.isEmpty() ? QStringLiteral("programa sem nome") : program);
            if (!at(2).isEmpty()) parts << QStringLiteral("usuário %1").arg(at(2));
            if (!at(3).isEmpty()) parts << QStringLiteral("endereço %1").arg(at(3));
            parts << QStringLiteral("processo %1").arg(at(4));
            h.who = parts.join(QStringLiteral(", "));
        }
    }
    PQclear(r);
    return h;
}

}  // namespace rp
