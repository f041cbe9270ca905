/*
 * Opens SQLite files and PostgreSQL databases behind one connection type, answers questions about
 * their tables, and turns database names into connections that callers share. The registry makes a
 * location out of a name, then hands back the connection already open on that location or opens
 * one. From there a set pg_ sends a call down the PostgreSQL path and a null one down the SQLite
 * path. What is learnt about tables stays in the connection's maps, which nothing here clears, so
 * a table altered later keeps its first answer. The lock wait is shared by the whole process and
 * read as a SQLite file opens.
 */
#include "data/backend/databases.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>
#include <atomic>

#include "data/backend/pglink.h"
#include "data/backend/rowholder.h"
#include "data/backend/sqliteerror.h"
#include "data/backend/sqltext.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"

namespace rp {

namespace {

// A query of ours on the file failed: why, as the operator should read it.
[[noreturn]] void queryFailed(const QSqlQuery& q, const QString& file) {
    // An empty description means sqliteerror has no wording of its own for this code, and Qt's
    // text is used instead.
    const QSqlError e = q.lastError();
    const QString described = sqliteerror::describe(e.nativeErrorCode().toInt(), file, e.databaseText());
    throw DatabaseError(described.isEmpty() ? e.text() : described);
}

}  // namespace

// For a URI only the link is made and connectionName_ stays unused. For a file the constructor
// either ends with a usable handle_ or undoes Qt's registration before throwing, because no
// destructor runs for an object whose constructor threw.
Connection::Connection(const QString& filePath, const QString& connectionName)
    : filePath_(filePath), connectionName_(connectionName) {
    if (pglocation::isUri(filePath_)) {
        pg_ = std::make_unique<PgLink>(filePath_);
        return;
    }
    // Qt keeps its connections in a process-wide list, and adding a name already there replaces
    // the old connection, so each name must be unique.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    // mode=rw: a missing file is an error, never a new empty database.
    QString uri = QUrl::fromLocalFile(filePath_).toString(QUrl::FullyEncoded);
    // The path is percent-encoded so that only this question mark starts the URI's options: a
    // folder a?b becomes a%3Fb.
    db.setDatabaseName(uri + QStringLiteral("?mode=rw"));
    // Without QSQLITE_OPEN_URI the driver would take the mode option as part of the file name. The
    // time-out is in milliseconds, so the default wait of 10 seconds becomes 10000.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                             .arg(DatabaseRegistry::lockWaitSeconds() * 1000));
    // Never returns. The local db must let go of the connection before removeDatabase, or Qt would
    // still count it as in use.
    const auto fail = [this, &db](const QString& text) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw DatabaseError(text);
    };
    if (!db.open()) {
        const QSqlError e = db.lastError();
        const QString described =
            sqliteerror::describe(e.nativeErrorCode().toInt(), filePath_, e.databaseText());
        fail(described.isEmpty()
                 ? QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(filePath_, e.text())
                 : described);
    }
    // Commits in WAL mode need no sync of their own: a posted row costs
    // microseconds, and a crash can lose at most the last commits, never corrupt.
    const QVariant h = db.driver()->handle();
    // The variant holds the pointer itself, so constData() is the address of a sqlite3* and is
    // read through once. The cast checks nothing, hence the comparison of type names first; on a
    // mismatch handle_ stays null and the file is refused.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle_ = *static_cast<sqlite3* const*>(h.constData());
    if (!handle_) fail(QStringLiteral("Banco de dados %1 sem acesso direto ao SQLite").arg(filePath_));
    // SQLite reads the file only at the first statement. Read it now, so that
    // a damaged or unreadable file is reported as such, naming the file,
    // rather than as whatever the first query of a cursor makes of it.
    if (sqlite3_exec(handle_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Both texts are read while the handle is still open, since fail closes it.
        const QString described = sqliteerror::describe(handle_);
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle_));
        handle_ = nullptr;
        fail(described.isEmpty()
                 ? QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(filePath_, text)
                 : described);
    }
    QSqlQuery q(db);
    // The setting that the remark on WAL commits is about. SQLite does not store it in the file,
    // so every opening sets it again.
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Also per connection, and SQLite ignores it inside a transaction, so it has to come before
    // the first one.
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
}

Connection::~Connection() {
    // The link is told first because the statements are destroyed while it still exists; pg_
    // itself goes with the members, after this body.
    if (pg_) pg_->setClosing();
    statements_.clear();  // finalized before the handle closes
    if (pg_) return;
    {
        // The false keeps Qt from reopening a closed connection. The block ends this copy before
        // removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

// Looked up by name each time: a copy kept as a member would still be in use when the destructor
// removes the connection.
QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(connectionName_, false);
}

// The key is the exact SQL text, so a different space makes a second statement. The map holds
// pointers, so a returned reference survives later insertions and ends with the connection. If the
// Statement constructor throws, nothing is stored.
Statement& Connection::cached(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<Statement>(*this, sql)).first;
    return *it->second;
}

void Connection::exec(const QString& sql) {
    if (pg_) return pg_->exec(sql);
    QSqlQuery q(database());
    if (!q.exec(sql)) queryFailed(q, filePath_);
}

// Answers are kept under the upper-cased name, so Pedidos and PEDIDOS share the first one found. A
// missing table is not remembered, and one created later is found by the next call.
QString Connection::storedTableName(const QString& name) const {
    const QString key = name.toUpper();
    if (const auto it = tableNames_.constFind(key); it != tableNames_.cend()) return it.value();
    if (pg_) {
        // Tables of the schemas on the search path; an exact spelling first.
        // Its columns, their types and its identity column come in the same
        // round trip: whoever asks for a table's name asks for those next.
        const auto rows = pg_->rows(
            QStringLiteral("SELECT t.relname, a.attname, upper(format_type(a.atttypid, a.atttypmod)), "
                           "a.attidentity <> '' FROM (SELECT c.oid, c.relname FROM pg_class c "
                           "WHERE c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid) "
                           "AND upper(c.relname) = upper(?) ORDER BY c.relname = ? DESC LIMIT 1) AS t "
                           "LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum > 0 "
                           "AND NOT a.attisdropped ORDER BY a.attnum"),
            {name, name}, 4);
        // The LEFT JOIN gives even a table without columns one row, so no rows at all means no
        // such table.
        const QString stored = rows.isEmpty() ? QString() : rows.first().value(0);
        if (stored.isEmpty()) return stored;
        tableNames_.insert(key, stored);
        QMap<QString, QString> columns, names;
        QString identity;
        for (const QStringList& row : rows) {
            if (row.value(1).isEmpty()) continue;
            // Rows come in column order, so of two names differing only in case the later column
            // replaces the earlier in both maps.
            columns.insert(row.value(1).toUpper(), row.value(2));
            names.insert(row.value(1).toUpper(), row.value(1));
            if (identity.isEmpty() && row.value(3) == QLatin1String("t")) identity = row.value(1);
        }
        // Both maps are filled together, here and in storedColumns, so testing one is enough.
        if (!columns.isEmpty() && !columns_.contains(stored)) {
            columns_.insert(stored, columns);
            columnNames_.insert(stored, names);
        }
        // Without an identity column nothing is stored, and rowIdColumn goes on to look for a
        // primary key.
        if (!identity.isEmpty() && !rowIds_.contains(stored))
            rowIds_.insert(stored, quoteIdentifier(identity));
        return stored;
    }
    // NOCASE folds ASCII letters only, so an accented letter must be given in its stored case.
    QSqlQuery q(database());
    if (!q.prepare(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE")))
        queryFailed(q, filePath_);
    q.addBindValue(name);
    if (!q.exec()) queryFailed(q, filePath_);
    const QString stored = q.next() ? q.value(0).toString() : QString();
    if (!stored.isEmpty()) tableNames_.insert(key, stored);
    return stored;
}

// On PostgreSQL the table must be spelled as storedTableName returns it, because quoting makes the
// match exact. An unknown table fails there in the regclass cast, while SQLite just gives an empty
// map.
QMap<QString, QString> Connection::storedColumns(const QString& table) const {
    if (const auto it = columns_.constFind(table); it != columns_.cend()) return it.value();
    QMap<QString, QString> columns, names;
    if (pg_) {
        const auto rows =
            pg_->rows(QStringLiteral(
                          "SELECT a.attname, upper(format_type(a.atttypid, a.atttypmod)) FROM pg_attribute a "
                          "WHERE a.attrelid = CAST(? AS regclass) AND a.attnum > 0 AND NOT a.attisdropped "
                          "ORDER BY a.attnum"),
                      {quoteIdentifier(table)}, 2);
        for (const QStringList& row : rows) {
            columns.insert(row.value(0).toUpper(), row.value(1));
            names.insert(row.value(0).toUpper(), row.value(0));
        }
    } else {
        QSqlQuery q(database());
        if (!q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)")))
            queryFailed(q, filePath_);
        q.addBindValue(table);
        if (!q.exec()) queryFailed(q, filePath_);
        while (q.next()) {
            columns.insert(q.value(0).toString().toUpper(), q.value(1).toString().toUpper());
            names.insert(q.value(0).toString().toUpper(), q.value(0).toString());
        }
    }
    // An empty result is not kept, so a table created afterwards is read when next asked for.
    if (!columns.isEmpty()) {
        columns_.insert(table, columns);
        columnNames_.insert(table, names);
    }
    return columns;
}

QMap<QString, QString> Connection::storedColumnNames(const QString& table) const {
    // Called only for its side effect of filling columnNames_; if it finds no columns, the result
    // below is an empty map.
    if (!columnNames_.contains(table)) storedColumns(table);
    return columnNames_.value(table);
}

QString Connection::rowIdColumn(const QString& table) const {
    if (!pg_) return QStringLiteral("rowid");
    if (const auto it = rowIds_.constFind(table); it != rowIds_.cend()) return it.value();
    const QString identity =
        pg_->text(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = CAST(? AS regclass) "
                                 "AND attnum > 0 AND NOT attisdropped AND attidentity <> '' "
                                 "ORDER BY attnum LIMIT 1"),
                  {quoteIdentifier(table)});
    QString column = identity;
    if (column.isEmpty()) {
        // One row comes back per key column, so a key of (empresa, numero) gives two and is turned
        // down below. The NULL modifier makes format_type return the bare type name, which is
        // compared with the three integer names.
        const auto key = pg_->rows(
            QStringLiteral("SELECT a.attname, format_type(a.atttypid, NULL) FROM pg_index i "
                           "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                           "WHERE i.indrelid = CAST(? AS regclass) AND i.indisprimary"),
            {quoteIdentifier(table)}, 2);
        static const QStringList integers = {QStringLiteral("smallint"), QStringLiteral("integer"),
                                             QStringLiteral("bigint")};
        if (key.size() == 1 && integers.contains(key[0].value(1))) column = key[0].value(0);
    }
    if (column.isEmpty())
        throw DatabaseError(
            QStringLiteral("A tabela %1 do banco de dados %2 não tem coluna de identidade nem chave primária "
                           "de uma coluna inteira: o programa precisa de uma delas para distinguir as linhas")
                .arg(table, filePath_));
    // Kept already quoted, as storedTableName does, since callers put it into SQL as it is.
    const QString quoted = quoteIdentifier(column);
    rowIds_.insert(table, quoted);
    return quoted;
}

// Not cached: an index created or dropped is seen by the next call.
bool Connection::hasIndex(const QString& table, const QString& indexName) const {
    if (pg_)
        return !pg_->text(QStringLiteral("SELECT 1 FROM pg_indexes WHERE upper(tablename) = upper(?) "
                                         "AND upper(indexname) = upper(?) "
                                         "AND schemaname = ANY(current_schemas(false))"),
                          {table, indexName})
                    .isEmpty();
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND tbl_name = ? COLLATE "
                                  "NOCASE AND name = ? COLLATE NOCASE")))
        queryFailed(q, filePath_);
    q.addBindValue(table);
    q.addBindValue(indexName);
    if (!q.exec()) queryFailed(q, filePath_);
    return q.next();
}

// The list does not own its holders. One must be detached before it is destroyed, because
// refreshCursors calls through these pointers.
void Connection::attach(RowHolder* holder) {
    cursors_.push_back(holder);
}

void Connection::detach(RowHolder* holder) {
    cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), holder), cursors_.end());
}

namespace {
// Atomic, so that it can be read from several threads without a lock.
std::atomic<int> lockWait{DatabaseRegistry::kLockWaitDefaultSeconds};
}

void DatabaseRegistry::setLockWaitSeconds(int seconds) {
    lockWait = seconds;
}

int DatabaseRegistry::lockWaitSeconds() {
    return lockWait;
}

// Keys are upper-cased for look-ups in any letter case. Of two that differ only in case, the later
// in map order stays: Matriz replaces MATRIZ.
DatabaseRegistry::DatabaseRegistry(QMap<QString, QString> aliasLocations, QString baseDir)
    : baseDir_(std::move(baseDir)) {
    for (auto it = aliasLocations.cbegin(); it != aliasLocations.cend(); ++it)
        aliases_.insert(it.key().toUpper(), it.value());
}

// The registry owns its connections, so references it handed out end here.
DatabaseRegistry::~DatabaseRegistry() = default;

bool DatabaseRegistry::isAlias(const QString& databaseName) const {
    return aliases_.contains(databaseName.trimmed().toUpper());
}

// An alias is followed once, not through a second alias. A relative location is joined to baseDir_
// and tidied: ../dados/ under /rp becomes /dados. Whether the directory exists is not checked
// here.
QString DatabaseRegistry::directoryOf(const QString& databaseName) const {
    QString location = databaseName.trimmed();
    const auto alias = aliases_.constFind(location.toUpper());
    if (alias != aliases_.cend()) location = alias.value().trimmed();
    if (location.isEmpty()) return {};
    if (pglocation::isUri(location)) return location;
    return QDir::cleanPath(QDir(baseDir_).absoluteFilePath(location));
}

Connection& DatabaseRegistry::connection(const QString& databaseName) {
    // A name already resolved is not looked up on disk again: the client
    // copy asks for every company's database once per client.
    if (const auto known = byName_.find(databaseName); known != byName_.end()) return *known->second;
    Connection& c = resolve(databaseName);
    // Stored only after success, so a failed name is tried afresh. Spellings such as matriz and
    // MATRIZ get separate entries pointing to one connection.
    byName_.emplace(databaseName, &c);
    return c;
}

Connection& DatabaseRegistry::resolve(const QString& databaseName) {
    const QString name = databaseName.trimmed();
    if (name.isEmpty()) throw DatabaseError(QStringLiteral("Nenhum banco de dados informado"));
    // An upper-case word that is no path and no known alias is an alias that is missing from [Bancos].
    if (!isAlias(name) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
        name == name.toUpper() && !QFileInfo(QDir(baseDir_).absoluteFilePath(name)).isDir())
        throw DatabaseError(QStringLiteral("Alias de banco de dados não definido: %1").arg(name));
    const QString dir = directoryOf(name);
    if (pglocation::isUri(dir)) {
        pglocation::check(dir);  // first: the refusal below shows the location
        if (name.toUpper() == QLatin1String("RECEBER"))
            throw DatabaseError(
                QStringLiteral(
                    "O banco de dados RECEBER guarda os pedidos recebidos nesta máquina e deve ser "
                    "uma pasta local, não um servidor PostgreSQL (%1)")
                    .arg(dir));
        // Locations are compared as text, so two spellings of one URI give two connections.
        for (const auto& c : connections_)
            if (c->filePath() == dir) return *c;
        connections_.push_back(std::make_unique<Connection>(dir, QString()));
        return *connections_.back();
    }
    const QString file = QDir(dir).filePath(QString::fromLatin1(kFileName));
    QFileInfo info(file);
    if (!info.isFile())
        throw DatabaseError(QStringLiteral("Banco de dados %1 não encontrado: %2").arg(name, file));
    // Links and relative parts are resolved so that two routes to one file meet in one connection.
    // The file's existence is tested first because a missing file has an empty canonical path.
    const QString canonical = info.canonicalFilePath();
    for (const auto& c : connections_)
        if (c->filePath() == canonical) return *c;
    // The registry's address keeps two registries' names apart and the serial keeps one registry's
    // files apart: its third file ends in -3. If opening throws, nothing is added to the list,
    // though the number is spent.
    connections_.push_back(std::make_unique<Connection>(
        canonical, QStringLiteral("rp-%1-%2").arg(quintptr(this)).arg(++serial_)));
    return *connections_.back();
}

void Connection::refreshCursors() {
    const auto cursors = cursors_;  // refresh() may not change the list, but keep the walk safe
    // Cursors refresh in the order they were attached; an exception from one leaves those after it
    // unrefreshed.
    for (RowHolder* c : cursors) c->refresh();
}

}  // namespace rp
