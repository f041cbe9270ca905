#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace rp {

class PgLockWatch;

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
// it. Statements are prepared on it by name. Rows of bulk tables (BulkWriter)
// wait here as COPY data until the link's next statement, the commit or a few
// megabytes: then every table's rows go, table by table in the order the
// tables were opened, by COPY straight into the table, or, for a table with
// a rule on insert (which COPY skips), into a session table of its own and
// from there by one INSERT … SELECT into the real table. So a posting of thousands of rows
// makes a few round trips instead of one per row, and the server's triggers
// and rules see plain inserts in the order the program wrote them. Once the
// first table with rows waiting has enough of them for a COPY, its COPY opens
// and takes its next rows as they are added (the server stores them while
// the program works out the rest); the later tables' rows wait until it ends.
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
    // The session is ending: the statements prepared on it end with it,
    // without a DEALLOCATE (a round trip) each.
    void setClosing() { closing_ = true; }
    bool closing() const { return closing_; }

    // The exchanges with the server this link has waited for (a statement,
    // a preparation, a COPY's start and its end): across a network each
    // costs the link's latency, whatever it carries. Told in the support log
    // when the link closes.
    qint64 roundTrips() const { return roundTrips_; }
    void countRoundTrip(int n = 1) { roundTrips_ += n; }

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

    // One table's rows waiting to be sent in bulk (see BulkWriter).
    struct BulkTable;
    // table and columns as SQL spells them; label: what an error names.
    BulkTable* openBulk(const QString& table, const QStringList& columns, const QString& label);
    // The same for changes to existing rows: each row is the new values of
    // columns and, last, the row's key (its identity column), and its batch
    // goes as one UPDATE … FROM the session table (a few rows: the prepared
    // one-row UPDATE, all in one pipeline). A key given twice in a batch
    // takes the values added last.
    BulkTable* openBulkUpdate(const QString& table, const QStringList& columns, const QString& key,
                              const QString& label);
    // The writer is done: its table is dropped from the list once its rows are sent.
    void releaseBulk(BulkTable* table);
    // One row: each column's value as text (UTF-8) or bytes, or null.
    void addBulkRow(BulkTable* table, const std::vector<std::string>& values, const std::vector<char>& null,
                    const std::vector<char>& binary);
    // Sends every row waiting, table by table in the order the tables were
    // opened: a row added to a table opened earlier never reaches the server
    // after a row added later to a table opened after it.
    void flush();
    void discard();  // a rollback: the rows waiting are dropped
    // Ends the COPY that rows are streaming into, if one is open (its rows
    // are then stored, or its error thrown): nothing else can go before.
    void endStream();
    // Sends what waits and commits. A connection lost during the COMMIT
    // itself leaves its outcome unknown, which the error says; a transaction
    // the server had already undone is an error too, never a quiet success.
    void commit();
    // The bytes of rows that wait before they are sent (a few megabytes;
    // less in tests, so that a small run crosses many batches).
    static void setBatchBytes(size_t bytes);

    // The operator's text of a failed result (the server's primary message and
    // detail), and whether the failure was a lock wait that timed out.
    QString errorText(const pg_result* result) const;
    static QString sqlState(const pg_result* result);
    // A lock wait that timed out, as the operator reads it: the table (the
    // one the server showed, else the one given) and who holds it.
    QString lockText(const QString& serverText, const QString& table = {}) const;
    // How long this session's statements wait for a lock (milliseconds).
    void setLockWait(int ms);

    // Marks a statement under way on the server, so that a lock it waits
    // for can be looked up and named (see PgLockWatch).
    class Waiting {
    public:
        explicit Waiting(const PgLink& link);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        PgLockWatch* watch_;
    };

private:
    void setUp();
    bool lost(const QString& state) const;  // the session is gone
    // One message of statements, nothing flushed first; throws DatabaseError
    // naming labels[i] when the i-th statement fails.
    void run(const std::string& sql, const QStringList& labels = {});
    void copyIn(const BulkTable& table, const std::string& data);
    // The rows of the first table with rows waiting go into an open COPY as
    // they are added, while the program works out the next ones: the server
    // stores them meanwhile instead of after. Ended (its result read) before
    // anything else is sent.
    void startStream(BulkTable& table);
    void putStream(BulkTable& table);
    void abandonStream();
    bool copiesDirectly(const QString& table);
    BulkTable* openBulkTable(const QString& table, const QStringList& columns, const QString& label,
                             bool direct);
    struct Insert;
    Insert insertOf(BulkTable& table, const std::string& data, size_t rows);
    void sendInserts(const std::vector<Insert>& inserts);

    pg_conn* conn_ = nullptr;
    QString uri_;
    int serial_ = 0;
    QString lastState_;
    bool transaction_ = false;
    bool closing_ = false;
    int generation_ = 0;
    qint64 roundTrips_ = 0;
    int lockWaitMs_ = 0;
    std::unique_ptr<PgLockWatch> watch_;
    std::vector<std::unique_ptr<BulkTable>> bulk_;
    BulkTable* streaming_ = nullptr;  // the table whose COPY is open, if any
    size_t waiting_ = 0;              // bytes of rows waiting, all tables
    qint64 rowSerial_ = 0;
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
    bool query_ = false;  // a SELECT
    pg_result* result_ = nullptr;
    int row_ = -1;
    int rows_ = 0;
};

}  // namespace rp
