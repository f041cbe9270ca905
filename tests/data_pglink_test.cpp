#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <optional>

#include "data/backend/bulkwriter.h"
#include "data/backend/databases.h"
#include "data/backend/pgpassfile.h"
#include "data/backend/statement.h"
#include "data/backend/transaction.h"
#include "data/base/errors.h"
#include "support/pgserver.h"

using namespace rp;

namespace {

// A database of its own on the tests' server, dropped at the end.
class PgLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        uri_ = test::PgServer::shared().createDatabase();
        connection_ = std::make_unique<Connection>(uri_, QString());
    }
    void TearDown() override {
        connection_.reset();
        test::PgServer::shared().dropDatabase(uri_);
    }

    // Rows of one integer column of table, in bulk.
    void later(const QString& table, const QVariantList& rows) {
        BulkWriter bulk(*connection_, table, {QStringLiteral("id")}, QString());
        for (const QVariant& v : rows) {
            bulk.bind(0, v);
            bulk.add();
        }
    }

    QString uri_;
    std::unique_ptr<Connection> connection_;
};

// Two rows with the same key wait in bulk: whichever statement comes next
// sends them first and fails, whatever it reads or names (a view or a
// function may read any table), and so does the commit.
TEST_F(PgLinkTest, WaitingRowsGoBeforeAnyStatementAndTheCommit) {
    connection_->exec(QStringLiteral("CREATE TABLE \"Pendente\" (id integer PRIMARY KEY)"));
    connection_->exec(QStringLiteral("CREATE TABLE \"Outra\" (x integer)"));
    connection_->exec(QStringLiteral("INSERT INTO \"Outra\" VALUES (1)"));
    const char* const cases[] = {
        "SELECT x FROM \"Outra\" WHERE x = 1",
        "  select count(*) from \"Outra\"",
        "SELECT count(*) FROM \"Pendente\"",
        "SELECT o.x FROM \"Outra\" o JOIN public.\"Pendente\" p ON p.id = o.x",
        "UPDATE \"Outra\" SET x = 1",
        "WITH o AS (SELECT x FROM \"Outra\") SELECT x FROM o",
        "SELECT 1",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        Transaction tx(*connection_);
        later(QStringLiteral("\"Pendente\""), {7, 7});
        Statement next(*connection_, QString::fromLatin1(sql));
        EXPECT_THROW(next.execute(), DatabaseError);
    }
    Transaction tx(*connection_);
    later(QStringLiteral("\"Pendente\""), {8, 8});
    EXPECT_THROW(tx.commit(), DatabaseError);
}

// A query in the same transaction sees the rows waiting for its table,
// however the table's name is spelt: folded to lower case when made
// unquoted, or quoted with a quote inside; and so does a view over it.
TEST_F(PgLinkTest, AQueryInTheTransactionSeesTheWaitingRows) {
    const struct {
        const char* create;
        const char* table;
        const char* count;
    } cases[] = {
        {"CREATE TABLE RP_LOTE_TESTE (id integer)", "RP_LOTE_TESTE", "SELECT count(*) FROM rp_lote_teste"},
        {"CREATE TABLE \"Peça \"\"A\"\"\" (id integer)", "\"Peça \"\"A\"\"\"",
         "SELECT count(*) FROM \"Peça \"\"A\"\"\""},
        {"CREATE TABLE \"Base\" (id integer); CREATE VIEW \"Vista\" AS SELECT id FROM \"Base\"", "\"Base\"",
         "SELECT count(*) FROM \"Vista\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        connection_->exec(QString::fromUtf8(c.create));
        Transaction tx(*connection_);
        later(QString::fromUtf8(c.table), {1, 2, 3});
        EXPECT_EQ(Statement(*connection_, QString::fromUtf8(c.count)).scalar().toInt(), 3);
        tx.commit();
        EXPECT_EQ(Statement(*connection_, QString::fromUtf8(c.count)).scalar().toInt(), 3);
    }
}

// What the server knows of this program's session: the wait for another
// session's lock that every statement keeps to, and a name that says on which
// machine it runs (another machine waiting for its lock shows it).
TEST_F(PgLinkTest, TheSessionWaitsTheSetTimeForALockAndSaysWhereItRuns) {
    rp::DatabaseRegistry::setLockWaitSeconds(3);
    Connection session(uri_, QStringLiteral("sessao"));
    rp::DatabaseRegistry::setLockWaitSeconds(rp::DatabaseRegistry::kLockWaitDefaultSeconds);
    EXPECT_EQ(Statement(session, QStringLiteral("SHOW lock_timeout")).scalar().toString(), "3s");
    EXPECT_EQ(Statement(*connection_, QStringLiteral("SHOW lock_timeout")).scalar().toString(), "10s");
    EXPECT_EQ(Statement(session, QStringLiteral("SHOW application_name")).scalar().toString(),
              QStringLiteral("receber-pedidos em %1").arg(QSysInfo::machineHostName()).left(63));
}

}  // namespace

// The server drops the connection (a restart, a network that cuts idle
// connections): outside a transaction the next statement runs on a new one,
// the statements prepared before included; inside one, the transaction ends
// with the loss named, and the next one works.
TEST_F(PgLinkTest, AConnectionTheServerDroppedIsMadeAgainOutsideATransaction) {
    connection_->exec(QStringLiteral("CREATE TABLE \"Linha\" (id integer)"));
    connection_->exec(QStringLiteral("INSERT INTO \"Linha\" VALUES (1)"));
    const auto dropOthers = [this] {
        Connection admin(uri_, QString());
        admin.exec(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    };
    Statement count(*connection_, QStringLiteral("SELECT count(*) FROM \"Linha\""));
    EXPECT_EQ(count.scalar().toInt(), 1);

    dropOthers();
    EXPECT_EQ(count.scalar().toInt(), 1) << "a query is asked again on a new connection";

    dropOthers();
    {
        Transaction tx(*connection_);  // its BEGIN finds the connection dropped and makes a new one
        Statement insert(*connection_, QStringLiteral("INSERT INTO \"Linha\" (id) VALUES (?)"));
        insert.bind(0, 2);
        insert.execute();
        dropOthers();
        try {
            count.scalar();
            ADD_FAILURE() << "a query inside a transaction that lost its connection must fail";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("foi perdida"))) << e.text().toStdString();
        }
        tx.rollback();
    }
    EXPECT_EQ(count.scalar().toInt(), 1) << "the insert went with the lost transaction";
    Transaction tx(*connection_);
    later(QStringLiteral("\"Linha\""), {3});
    tx.commit();
    EXPECT_EQ(count.scalar().toInt(), 2);
}

namespace {

// An environment variable set or taken away for one scope.
class EnvSetting {
public:
    EnvSetting(const char* name, const std::optional<QByteArray>& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvSetting() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace

// A server that asks for a password libpq did not find: the message names the
// password file libpq looked in, says why nothing in it served, and gives the
// line it needs with the host as the URI writes it; that line with the
// password connects.
TEST(PgLoginTest, AMissingPasswordNamesThePasswordFileAndTheLineItNeeds) {
    test::PgServer& server = test::PgServer::shared();
    const QString uri = server.uri(QStringLiteral("postgres"));
    QFile real(server.passFile());
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QString password = QString::fromUtf8(real.readAll().trimmed()).section(QLatin1Char(':'), 4);
    ASSERT_FALSE(password.isEmpty());
    const QString port = QString::number(server.port());
    const QString expected = QStringLiteral("127.0.0.1:%1:postgres:%2:").arg(port, server.superuser());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString named = home.filePath(QStringLiteral("senhas"));
    const QString dotPgpass = home.filePath(QStringLiteral(".pgpass"));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const struct {
        const char* name;
        bool viaPgpassfile;           // PGPASSFILE names the file; else ~/.pgpass
        std::optional<QString> text;  // none: no file
        QFile::Permissions mode;
        const char* why;
    } cases[] = {
        {"no file", true, std::nullopt, {}, "o arquivo não existe"},
        {"no ~/.pgpass either", false, std::nullopt, {}, "o arquivo não existe"},
        {"others may read it", true, expected + password, ownerOnly | QFile::ReadOther,
         "outros usuários podem lê-lo"},
        {"the host written otherwise", true,
         QStringLiteral("localhost:%1:*:%2:%3").arg(port, server.superuser(), password), ownerOnly,
         "a linha dele é para o servidor \"localhost\""},
        {"another database only", true,
         QStringLiteral("127.0.0.1:%1:outro:%2:x").arg(port, server.superuser()), ownerOnly,
         "nenhuma linha dele vale para este endereço"},
    };
    const EnvSetting homeSetting("HOME", QFile::encodeName(home.path()));
    const EnvSetting noPassword("PGPASSWORD", std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.viaPgpassfile ? named : dotPgpass;
        QFile::remove(named);
        QFile::remove(dotPgpass);
        if (c.text) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text->toUtf8() + '\n');
            f.close();
            ASSERT_TRUE(QFile::setPermissions(file, c.mode));
        }
        const EnvSetting passFile("PGPASSFILE", c.viaPgpassfile
                                                    ? std::optional<QByteArray>(QFile::encodeName(named))
                                                    : std::nullopt);
        try {
            Connection refused(uri, QString());
            ADD_FAILURE() << "connected without a password";
        } catch (const DatabaseError& e) {
            const QString said = e.text();
            const QStringList parts = {
                QStringLiteral("Não foi possível conectar ao banco de dados ") + uri,
                QStringLiteral("no password supplied"),
                QStringLiteral("arquivo de senhas do PostgreSQL ") + file,
                QStringLiteral("a linha ") + expected + QStringLiteral(" seguida da senha"),
                QStringLiteral("chmod 600 ") + file,
                QString::fromUtf8(c.why)};
            for (const QString& part : parts)
                EXPECT_TRUE(said.contains(part)) << said.toStdString() << "\nlacks: " << part.toStdString();
        }
    }

    // The line as the message gives it, the password after it, in a file only its owner reads.
    QFile f(named);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((expected + password + QLatin1Char('\n')).toUtf8());
    f.close();
    ASSERT_TRUE(QFile::setPermissions(named, ownerOnly));
    const EnvSetting passFile("PGPASSFILE", QFile::encodeName(named));
    const Connection works(uri, QString());
    EXPECT_TRUE(works.isPostgres());
}

// Fields with ':' or '\' are escaped as libpq reads them.
TEST(PgLoginTest, TheLineEscapesWhatLibpqWouldSplit) {
    EXPECT_EQ(pgpassfile::linePrefix(QStringLiteral("::1"), QStringLiteral("5432"), QStringLiteral("a\\b"),
                                     QStringLiteral("pedidos")),
              QStringLiteral("\\:\\:1:5432:a\\\\b:pedidos:"));
}
