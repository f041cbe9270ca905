/*
 * Creates SQLite databases from table declarations and checks existing ones against the same
 * declarations. createDatabase runs the SQL built by createTableSql and indexSql in one
 * transaction, on a Qt connection of its own that is gone when it returns. checkStoredTable looks
 * at a stored table through a Connection and throws at the first thing that does not match.
 * sqlType and storedTypeFits belong together: each type the first one writes must be accepted by
 * the second for the same kind.
 */
#include "data/schema.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "data/databases.h"
#include "data/errors.h"
#include "data/sqltext.h"

namespace rp::schema {

namespace {
QString quoted(const QString& identifier) {
    return quoteIdentifier(identifier);
}

// Turns Qt's false return into an exception that carries the statement. The query ends with the
// call, so none is still open when the connection is removed.
void run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw DatabaseError(QStringLiteral("%1: %2").arg(q.lastError().text(), sql));
}
}  // namespace

QString sqlType(FieldKind kind) {
    switch (kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
        case FieldKind::Date:
            return QStringLiteral("TEXT");
        case FieldKind::Float:
            return QStringLiteral("REAL");
        case FieldKind::Integer:
        case FieldKind::Boolean:
            return QStringLiteral("INTEGER");
        case FieldKind::Graphic:
            return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

bool storedTypeFits(FieldKind kind, const QString& storedType) {
    // Goes by parts of the declared name, much as SQLite does for its column affinity:
    // "VARCHAR(20)" is text because of CHAR, "BIGINT" an integer because of INT.
    const QString t = storedType.toUpper();
    if (t.isEmpty()) return true;  // no declared type: SQLite stores anything
    const bool isInt = t.contains(QLatin1String("INT"));
    const bool isText = t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
                        t.contains(QLatin1String("TEXT"));
    const bool isBlob = t.contains(QLatin1String("BLOB"));
    // Whatever is left counts as real, so a column declared BOOLEAN fits a Boolean field.
    const bool isReal = !isInt && !isText && !isBlob;  // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL
    switch (kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
        case FieldKind::Date:
            return isText;
        case FieldKind::Float:
            // Integers and reals stand in for each other, as SQLite keeps either in a numeric
            // column.
            return isReal || isInt;
        case FieldKind::Integer:
        case FieldKind::Boolean:
            return isInt || isReal;
        case FieldKind::Graphic:
            return isBlob;
    }
    return false;
}

// A table that already exists is left as it is; its columns are not compared or altered here.
QString createTableSql(const TableDecl& table) {
    QStringList columns;
    for (const FieldDecl& f : table.fields) columns << quoted(f.name) + QLatin1Char(' ') + sqlType(f.kind);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(table.tableName()) + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The declared indexes: the cursor orders, the named back-office index, and the locates the commands make.
static QStringList indexSql(const TableDecl& t) {
    QStringList sql;
    const QString table = quoted(t.tableName());
    for (const IndexDecl& index : t.indexes) {
        QStringList columns;
        for (const QString& f : index.fields) columns << quoted(f);
        // One call fills all three places, so a "%2" inside a name is not taken for a marker.
        sql << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                   .arg(quoted(index.name), table, columns.join(QStringLiteral(", ")));
    }
    return sql;
}

// Safe to repeat on an existing folder, as mkpath accepts one and the declared tables and indexes
// use IF NOT EXISTS. extraSql must allow for that itself; it runs after every table is made, so it
// may refer to them all.
void createDatabase(const QString& dir, const QVector<const TableDecl*>& tables,
                    const QStringList& extraSql) {
    if (!QDir().mkpath(dir))
        throw DatabaseError(QStringLiteral("Não foi possível criar a pasta %1").arg(dir));
    // Qt keeps its connections in one list by name, and adding a name twice replaces the first;
    // the UUID keeps this one apart.
    const QString name = QStringLiteral("rp-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The block ends this handle before removeDatabase is called below, because Qt warns when
        // a connection is removed while a handle still refers to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(dir).filePath(QString::fromLatin1(DatabaseRegistry::kFileName)));
        if (!db.open()) {
            // The error text must be fetched before the handle is dropped on the next line.
            const QString text = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DatabaseError(
                QStringLiteral("Não foi possível criar o banco de dados em %1: %2").arg(dir, text));
        }
        try {
            // Readers never wait for the writer, and commits stay cheap (see Connection).
            run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            // A new database that a crash leaves half made is simply made again.
            run(db, QStringLiteral("PRAGMA synchronous=OFF"));
            run(db, QStringLiteral("BEGIN"));
            for (const TableDecl* t : tables) {
                run(db, createTableSql(*t));
                for (const QString& sql : indexSql(*t)) run(db, sql);
            }
            for (const QString& sql : extraSql) run(db, sql);
            run(db, QStringLiteral("COMMIT"));
        } catch (...) {
            // Closing with the transaction still open makes SQLite roll it back; the file itself
            // stays. The handle is then emptied so that the name can be removed before the
            // exception goes on.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Returns the table's name as the database spells it. Columns that are stored but not declared
// pass unnoticed.
QString checkStoredTable(Connection& conn, const TableDecl& decl, const QString& databaseName) {
    const QString stored = conn.storedTableName(decl.tableName());
    if (stored.isEmpty())
        throw DatabaseError(
            QStringLiteral("Tabela %1 não encontrada em %2").arg(decl.tableFile, databaseName));
    const QMap<QString, QString> storedColumns = conn.storedColumns(stored);
    for (const FieldDecl& f : decl.fields) {
        // The lookup is by upper-case name, so a field matches however its declaration is written.
        const auto it = storedColumns.constFind(f.name.toUpper());
        if (it == storedColumns.cend())
            throw DatabaseError(QStringLiteral("Campo %1 não encontrado na tabela %2 (%3)")
                                    .arg(f.name, decl.tableFile, databaseName));
        if (!storedTypeFits(f.kind, it.value()))
            throw DatabaseError(QStringLiteral("Campo %1 da tabela %2 (%3) é de um tipo incompatível: %4")
                                    .arg(f.name, decl.tableFile, databaseName, it.value()));
    }
    // Only indexes marked mustExist are required; a missing one of the others is accepted.
    for (const IndexDecl& index : decl.indexes)
        if (index.mustExist && !conn.hasIndex(stored, index.name))
            throw DatabaseError(
                QStringLiteral("Índice %1 não encontrado na tabela %2").arg(index.name, decl.tableFile));
    return stored;
}

}  // namespace rp::schema
