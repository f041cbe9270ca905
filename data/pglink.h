#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace rp {

// Locations that name a PostgreSQL database rather than a folder.
namespace pglocation {

// "postgresql://…" or "postgres://…", libpq's URI form.
bool isUri(const QString& location);
// Throws DatabaseError when the URI does not parse or holds a password: a
// password belongs in libpq's password file (~/.pgpass, or PGPASSFILE), never
// in a location or the settings file.
void check(const QString& uri);

}  // namespace pglocation

// One connection to a PostgreSQL database, for the Connection that stands for
// it. Statements are prepared on it by name; rows of plain inserts made inside
// a transaction can wait here, as COPY data, until a statement that may read
// or change them, the commit or a few megabytes, so that a posting of
// thousands of rows makes a few round trips instead of one per row.
class PgLink {
public:
    explicit PgLink(const QString& uri);  // connects; throws DatabaseError
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    pg_conn* handle() const { return conn_; }
    const QString& uri() const { return uri_; }

    // Runs one statement without parameters that returns no rows (after the
    // rows waiting are sent). Throws DatabaseError with the server's words.
    void exec(const QString& sql);
    // The SQLSTATE of the last exec() that failed ("55P03": a lock wait timed out).
    const QString& lastState() const { return lastState_; }
    // Every row of a query with text parameters (the catalogue's), its first columns as texts.
    QVector<QStringList> rows(const QString& sql, const QStringList& params, int columns);
    // The first column of the first row as text; empty when there is no row.
    QString text(const QString& sql, const QStringList& params);

    QString nextStatementName();

    // The exchanges with the server this link has waited for (a statement,
    // a preparation, a COPY's start and its end): across a network each
    // costs the link's latency, whatever it carries. Told in the support log
    // when the link closes.
    qint64 roundTrips() const { return roundTrips_; }
    void countRoundTrip(int n = 1) { roundTrips_ += n; }

    // Inserts made while deferring writes wait as COPY rows.
    void setDeferring(bool on) { deferring_ = on; }
    // Whether a transaction (or a read snapshot) is open: a connection the
    // server dropped is only made again outside one, which ends with the loss.
    void setTransaction(bool open) { transaction_ = open; }
    bool inTransaction() const { return transaction_; }
    // A connection the server dropped (a restart, an idle connection cut by
    // the network) is made again before the next statement outside a
    // transaction; the statements prepared on it are prepared again, told by
    // the generation. Throws DatabaseError when the server cannot be reached.
    void reconnectIfLost();
    int generation() const { return generation_; }
    bool deferring() const { return deferring_; }
    // The data of the COPY statement given (made on first use, kept in the
    // order first used); name is the table's as the SQL spells it, unquoted.
    std::string& copyBuffer(const std::string& copySql, const QString& table, const QString& name);
    // Sends every row waiting, table by table in the order they were first
    // written (a table's rows before those of a table written after it).
    void flush();
    // Before a statement: flush(), unless it is a query that names none of
    // the tables whose rows wait (a look-up in another table need not send
    // them, and nothing else could see them before they are sent).
    void flushBefore(const QString& sql, bool query);
    void discard();   // a rollback: the rows waiting are dropped
    void afterRow();  // sends the rows once they reach a few megabytes

    // The operator's text of a failed result (the server's primary message and
    // detail), and whether the failure was a lock wait that timed out.
    QString errorText(const pg_result* result) const;
    static QString sqlState(const pg_result* result);

private:
    void setUp();

    struct Copy {
        std::string sql;
        QString table;
        QString name;
        std::string data;
    };

    pg_conn* conn_ = nullptr;
    QString uri_;
    int serial_ = 0;
    QString lastState_;
    bool deferring_ = false;
    bool transaction_ = false;
    int generation_ = 0;
    qint64 roundTrips_ = 0;
    std::vector<Copy> copies_;
};

// A prepared statement on a PgLink, behind Statement: parameters as '?' in
// the SQL text, bound as text (the server converts them to the column's type;
// byte arrays go as binary), rows read as text and turned into the values
// the SQLite statements give (integers, doubles, texts, byte arrays; booleans
// as 0/1 and dates as "YYYY-MM-DD", the stored forms of those kinds).
class PgStatement {
public:
    PgStatement(PgLink& link, const QString& sql);  // throws DatabaseError
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void bindNull(int index);
    void bindUtf8(int index, const char* data, size_t size);
    void bindBinary(int index, const QByteArray& data);
    bool step();
    void reset();
    // A plain insert inside a transaction waits as a COPY row; anything else runs now.
    // label: what an error names (a table file), else the table.
    void executeLater(const QString& label = {});

    QVariant column(int index) const;
    qint64 columnInt64(int index) const;
    qint64 lastInsertRowid() const;  // the first column of the row an INSERT … RETURNING gave

private:
    void checkIndex(int index) const;
    void prepare();
    void run();

    PgLink& link_;
    std::string name_;
    QString sql_;
    QByteArray text_;  // as sent: $n parameters
    int generation_ = -1;
    int params_ = 0;
    std::vector<std::string> values_;
    std::vector<char> null_, binary_;
    std::string copySql_;  // COPY form of a plain insert, else empty
    QString table_;        // for messages
    QString copyTable_;    // the insert's table, unquoted
    bool query_ = false;   // a SELECT
    pg_result* result_ = nullptr;
    int row_ = -1;
    int rows_ = 0;
};

}  // namespace rp
