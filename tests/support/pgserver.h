#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <atomic>

namespace rp::test {

// A private PostgreSQL server on 127.0.0.1 for the tests and benchmarks: one
// per test process, made by initdb in a temporary folder on first use and
// stopped, folder and all, when the process exits. It runs as the user
// "nobody" when the tests run as root, and dies with the test process should
// that crash (the next test process removes the folder left behind). The
// superuser's password is in a libpq password file named by PGPASSFILE, so
// the program under test (and the programs it starts) connect with URIs that
// hold no password, as on an office machine with ~/.pgpass. Startup failures
// throw std::runtime_error with the server's own words.
class PgServer {
public:
    // First used on the main thread: the server goes with the thread that
    // starts it.
    static PgServer& shared();
    // Server settings (name=value) added to the test ones, for a server that
    // must be sized like an office's (the benchmarks); before the first shared().
    static void addSettings(const QStringList& settings);

    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // postgresql://rp_teste@127.0.0.1:PORT/database
    QString uri(const QString& database) const;
    // A new empty database of a name no other test uses; its URI.
    QString createDatabase(const QString& prefix = QStringLiteral("rp"));
    // Drops the database of a URI from createDatabase, closing its connections.
    void dropDatabase(const QString& uri);

    int port() const { return port_; }
    QString passFile() const { return passFile_; }
    QString superuser() const;

private:
    PgServer();
    void initdb();
    bool startOnPort(int port);  // false when the port got taken meanwhile
    void stop();
    void exec(const QString& sql) const;

    pid_t owner_ = 0;  // a forked child's exit leaves the server alone
    QString folder_;
    QString bin_;
    QString password_;
    QString passFile_;
    pid_t postgres_ = 0;
    int port_ = 0;
    std::atomic<int> databases_{0};
};

}  // namespace rp::test
