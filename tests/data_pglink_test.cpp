#include <gtest/gtest.h>

#include "data/databases.h"
#include "data/errors.h"
#include "data/statement.h"
#include "data/transaction.h"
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

    void later(const QString& sql, const QVariantList& rows) {
        Statement insert(*connection_, sql);
        for (const QVariant& v : rows) {
            insert.bind(0, v);
            insert.executeLater();
        }
    }

    QString uri_;
    std::unique_ptr<Connection> connection_;
};

// Two rows with the same key wait as COPY rows: whichever statement sends
// them fails. A query that does not name their table leaves them waiting;
// one that names it, and any other statement, sends them first.
TEST_F(PgLinkTest, WaitingRowsGoBeforeAStatementThatMayReadOrChangeThem) {
    connection_->exec(QStringLiteral("CREATE TABLE \"Pendente\" (id integer PRIMARY KEY)"));
    connection_->exec(QStringLiteral("CREATE TABLE \"Outra\" (x integer)"));
    connection_->exec(QStringLiteral("INSERT INTO \"Outra\" VALUES (1)"));
    const struct {
        const char* sql;
        bool sends;
    } cases[] = {
        {"SELECT x FROM \"Outra\" WHERE x = 1", false},
        {"  select count(*) from \"Outra\"", false},
        {"SELECT count(*) FROM \"Pendente\"", true},
        {"SELECT o.x FROM \"Outra\" o JOIN public.\"Pendente\" p ON p.id = o.x", true},
        {"UPDATE \"Outra\" SET x = 1", true},
        {"WITH o AS (SELECT x FROM \"Outra\") SELECT x FROM o", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Transaction tx(*connection_);
        later(QStringLiteral("INSERT INTO \"Pendente\" (id) VALUES (?)"), {7, 7});
        Statement next(*connection_, QString::fromLatin1(c.sql));
        if (c.sends) {
            EXPECT_THROW(next.execute(), DatabaseError);
        } else {
            EXPECT_NO_THROW(next.execute());
            // At the latest the commit sends them.
            EXPECT_THROW(tx.commit(), DatabaseError);
        }
    }
}

// A query in the same transaction sees the rows waiting for its table,
// however the table's name is spelt: folded to lower case when made
// unquoted, or quoted with a quote inside.
TEST_F(PgLinkTest, AQueryNamingTheTableSeesItsWaitingRows) {
    const struct {
        const char* create;
        const char* insert;
        const char* count;
    } cases[] = {
        {"CREATE TABLE RP_LOTE_TESTE (id integer)", "INSERT INTO RP_LOTE_TESTE (id) VALUES (?)",
         "SELECT count(*) FROM rp_lote_teste"},
        {"CREATE TABLE \"Peça \"\"A\"\"\" (id integer)", "INSERT INTO \"Peça \"\"A\"\"\" (id) VALUES (?)",
         "SELECT count(*) FROM \"Peça \"\"A\"\"\""},
    };
    connection_->exec(QStringLiteral("CREATE TABLE \"Outra\" (x integer)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        connection_->exec(QString::fromUtf8(c.create));
        Transaction tx(*connection_);
        later(QString::fromUtf8(c.insert), {1, 2, 3});
        EXPECT_EQ(Statement(*connection_, QStringLiteral("SELECT count(*) FROM \"Outra\"")).scalar().toInt(),
                  0);
        EXPECT_EQ(Statement(*connection_, QString::fromUtf8(c.count)).scalar().toInt(), 3);
        tx.commit();
        EXPECT_EQ(Statement(*connection_, QString::fromUtf8(c.count)).scalar().toInt(), 3);
    }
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
    Statement insert(*connection_, QStringLiteral("INSERT INTO \"Linha\" (id) VALUES (?)"));
    insert.bind(0, 3);
    insert.executeLater();
    tx.commit();
    EXPECT_EQ(count.scalar().toInt(), 2);
}
