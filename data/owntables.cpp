/*
 * Creates the program's own tables and checks that they are there, by database alias. ofAlias()
 * gives the table names and createSql() the statements that make them; create() uses both, the
 * names to report what was missing and the statements to add it in one transaction, while check()
 * needs the names alone. A new table therefore has to go into both lists, or create() would not
 * report it and check() would not miss it.
 */
#include "data/owntables.h"

#include <QSqlError>
#include <QSqlQuery>

#include "data/databases.h"
#include "data/errors.h"

namespace rp::owntables {

// The alias is matched in any letter case. An unknown one gives an empty list, with which check()
// passes.
QStringList ofAlias(const QString& alias) {
    const QString a = alias.toUpper();
    if (a == QLatin1String("PEDIDOS")) return {kPostingJournal, kRunJournal};
    if (a == QLatin1String("RECEBER")) return {kStagedSet};
    return {};
}

// create() runs the list from first to last, so an index must stand after its table. IF NOT EXISTS
// goes by the name alone: a changed column list does not reach a table that already exists.
QStringList createSql(const QString& alias) {
    const QString a = alias.toUpper();
    if (a == QLatin1String("PEDIDOS"))
        return {
            // An order is the same order when rep, device number, date and
            // client are the same; blanks are stored as '' so that a blank
            // equals a blank under the unique index.
            QStringLiteral("CREATE TABLE IF NOT EXISTS RP_PEDIDOS_ATUALIZADOS ("
                           "ID INTEGER PRIMARY KEY, EXECUCAO INTEGER NOT NULL, "
                           "VENDEDOR TEXT NOT NULL, NUMERO TEXT NOT NULL, DATA TEXT NOT NULL, "
                           "CLIENTE TEXT NOT NULL, CODIGO TEXT NOT NULL, ATUALIZADO_EM TEXT NOT NULL)"),
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS RP_PEDIDOS_ATUALIZADOS_PEDIDO "
                           "ON RP_PEDIDOS_ATUALIZADOS (VENDEDOR, NUMERO, DATA, CLIENTE)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS RP_PEDIDOS_ATUALIZADOS_CODIGO "
                           "ON RP_PEDIDOS_ATUALIZADOS (CODIGO)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS RP_HISTORICO ("
                           "ID INTEGER PRIMARY KEY, INICIO TEXT NOT NULL, FIM TEXT NOT NULL, "
                           "COMANDO TEXT NOT NULL, VENDEDOR TEXT NOT NULL, USUARIO TEXT NOT NULL, "
                           "MAQUINA TEXT NOT NULL, RESULTADO TEXT NOT NULL, MENSAGEM TEXT NOT NULL, "
                           "DETALHES TEXT NOT NULL)"),
            QStringLiteral(
                "CREATE INDEX IF NOT EXISTS RP_HISTORICO_VENDEDOR ON RP_HISTORICO (VENDEDOR, INICIO)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS RP_HISTORICO_INICIO ON RP_HISTORICO (INICIO)"),
        };
    if (a == QLatin1String("RECEBER"))
        return {
            QStringLiteral("CREATE TABLE IF NOT EXISTS RP_LOTE ("
                           "VENDEDOR TEXT NOT NULL, IMPORTADO_EM TEXT NOT NULL, "
                           "USUARIO TEXT NOT NULL, MAQUINA TEXT NOT NULL, LOTE TEXT NOT NULL)")};
    return {};
}

QStringList create(Connection& connection, const QString& alias) {
    QStringList created;
    // Noted before the statements run, because CREATE TABLE IF NOT EXISTS succeeds either way and
    // does not tell whether it made the table.
    for (const QString& table : ofAlias(alias))
        if (connection.storedTableName(table).isEmpty()) created << table;
    QSqlQuery q(connection.database());
    // IMMEDIATE takes SQLite's write lock at the start, so a locked database is refused before the
    // first CREATE. SQLite rolls back schema changes too, so a failing statement does not leave
    // half of the tables behind.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw DatabaseError(QStringLiteral("Não foi possível alterar o banco de dados %1: %2")
                                .arg(connection.filePath(), q.lastError().text()));
    for (const QString& sql : createSql(alias)) {
        if (!q.exec(sql)) {
            // Read before the ROLLBACK, which runs on the same query object and would replace the
            // error.
            const QString text = q.lastError().text();
            q.exec(QStringLiteral("ROLLBACK"));
            throw DatabaseError(QStringLiteral("Não foi possível criar as tabelas do programa em %1: %2")
                                    .arg(connection.filePath(), text));
        }
    }
    // A COMMIT that fails can leave the transaction open, hence the ROLLBACK here as well.
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QString text = q.lastError().text();
        q.exec(QStringLiteral("ROLLBACK"));
        throw DatabaseError(QStringLiteral("Não foi possível criar as tabelas do programa em %1: %2")
                                .arg(connection.filePath(), text));
    }
    return created;
}

void check(Connection& connection, const QString& alias) {
    for (const QString& table : ofAlias(alias))
        if (connection.storedTableName(table).isEmpty())
            throw DatabaseError(
                QStringLiteral("A tabela %1 do programa não existe no banco de dados %2 (%3): "
                               "execute \"receber-pedidos migrar\" para criá-la")
                    .arg(table, alias.toUpper(), connection.filePath()));
}

}  // namespace rp::owntables
