#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace rp {

class PgLink;
class RowHolder;
class Statement;

// One database, shared by every cursor on it (so RETAGUARDA and a company
// whose directory is the same folder see the same rows and never lock each
// other): a SQLite file, or a PostgreSQL database named by a URI.
class Connection {
public:
    // location: the SQLite file's path, or a postgresql:// URI.
    Connection(const QString& location, const QString& connectionName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The SQLite file's path or the PostgreSQL URI, for messages.
    const QString& filePath() const { return filePath_; }
    bool isPostgres() const { return pg_ != nullptr; }
    PgLink* pg() const { return pg_.get(); }
    // SQLite only: the Qt connection, and the handle under it for the cursors' own statements.
    QSqlDatabase database() const;
    sqlite3* handle() const { return handle_; }

    // Runs one statement without parameters or rows (DDL, transaction control).
    void exec(const QString& sql);

    // Stored table name as the database has it (case-insensitive match), or empty.
    QString storedTableName(const QString& name) const;
    // Upper-case column name -> declared type, as stored, for the open-time check.
    QMap<QString, QString> storedColumns(const QString& table) const;
    // Upper-case column name -> the column's name as stored (PostgreSQL's names keep their case).
    QMap<QString, QString> storedColumnNames(const QString& table) const;
    bool hasIndex(const QString& table, const QString& indexName) const;
    // What tells a stored row from the others and gives the insertion order,
    // ready for SQL: SQLite's rowid; on PostgreSQL the table's identity column,
    // else a primary key of one integer column. Throws DatabaseError for a table with neither.
    QString rowIdColumn(const QString& table) const;

    bool inTransaction() const { return transactionDepth_ > 0; }

    // Prepared statements shared by every cursor on this file, by SQL text. A
    // statement is always stepped to its end and reset before anything else
    // runs, so sharing is safe; a table reopened for every client copy reuses them.
    Statement& cached(const QString& sql);

    // Cursors re-read their rows after a rollback.
    void attach(RowHolder* holder);
    void detach(RowHolder* holder);
    void refreshCursors();

private:
    friend class Transaction;
    friend class ReadSnapshot;
    QString filePath_;
    QString connectionName_;
    sqlite3* handle_ = nullptr;
    std::unique_ptr<PgLink> pg_;
    std::unordered_map<QString, std::unique_ptr<Statement>> statements_;
    // what the open-time check reads, kept for the life of the connection
    mutable QMap<QString, QString> tableNames_;
    mutable QMap<QString, QMap<QString, QString>> columns_;
    mutable QMap<QString, QMap<QString, QString>> columnNames_;
    mutable QMap<QString, QString> rowIds_;
    int transactionDepth_ = 0;
    std::vector<RowHolder*> cursors_;
};

// Database names (aliases or directories) -> databases. A location is a
// directory holding banco.sqlite (relative locations are taken from baseDir)
// or a postgresql:// URI; the staging alias RECEBER is always a directory.
// Opening never creates a file.
class DatabaseRegistry {
public:
    static constexpr const char* kFileName = "banco.sqlite";
    static constexpr int kLockWaitDefaultSeconds = 10;
    // How long any statement waits for another program's lock ([Geral]
    // ESPERA_BLOQUEIO): SQLite's busy time-out, PostgreSQL's lock_timeout.
    // Set once at start-up, before the first database is opened.
    static void setLockWaitSeconds(int seconds);
    static int lockWaitSeconds();

    DatabaseRegistry(QMap<QString, QString> aliasLocations, QString baseDir);
    ~DatabaseRegistry();

    // An alias (any letter case) or a directory path. Throws DatabaseError
    // when the alias is unknown or the directory holds no database file.
    Connection& connection(const QString& databaseName);
    QString directoryOf(const QString& databaseName) const;
    bool isAlias(const QString& databaseName) const;
    const QString& baseDir() const { return baseDir_; }

private:
    Connection& resolve(const QString& databaseName);

    QMap<QString, QString> aliases_;                   // upper-case alias -> location
    std::unordered_map<QString, Connection*> byName_;  // names as asked for, once resolved
    QString baseDir_;
    std::vector<std::unique_ptr<Connection>> connections_;
    int serial_ = 0;
};

}  // namespace rp
