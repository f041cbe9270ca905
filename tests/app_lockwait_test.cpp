// Another program's session holding a lock on a back-office table on the
// server: every command that touches the table stops after [Geral]
// ESPERA_BLOQUEIO seconds with a sentence naming the table and the session,
// and one whose only locked table is the run journal's ends as it would have,
// with a warning that its record is missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/installation/demodata.h"
#include "app/installation/settings.h"
#include "data/backend/databases.h"
#include "support/pgserver.h"
#include "support/program.h"

namespace {

using Outcome = rp::test::TextOutcome;

constexpr int kLockWait = 5;  // seconds, in the settings file: well apart from the record's two

struct Case {
    const char* name;
    QStringList command;
    const char* table;  // as LOCK TABLE names it
    bool staged;        // the rep's files are imported first
    int code;           // the command's exit code under the lock
    const char* said;   // what standard error holds
    int within;         // seconds the command may take at most
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LockWaitTest : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir dir;
    QString folder, ini, uri;

    void SetUp() override {
        folder = dir.filePath("inst");
        ini = folder + "/receber-pedidos.ini";
        uri = rp::test::PgServer::shared().createDatabase();
        const Outcome made = program({"iniciar", folder, "--postgresql", uri, "--demo"});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("Geral/ESPERA_BLOQUEIO", kLockWait);
        }
        const QDir remote(rp::DemoData::remoteDirectory(folder));
        const QString work = rp::Settings(ini).pasta();
        for (const QString& name : remote.entryList({"VENDAS000123*"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(remote.filePath(name), QDir(work).filePath(name)));
    }
    void TearDown() override { rp::test::PgServer::shared().dropDatabase(uri); }

    static Outcome program(const QStringList& args) {
        return rp::test::runProgramText(QStringLiteral(RP_PROGRAM), args);
    }
    Outcome run(const QStringList& args) { return program(QStringList{"--config", ini} + args); }
};

TEST_P(LockWaitTest, EndsWithinTheLimitNamingTheTableAndItsHolder) {
    const Case& c = GetParam();
    if (c.staged) {
        const Outcome staged = run({"gerar", "123"});
        ASSERT_EQ(staged.code, 0) << staged.err.toStdString();
    }
    // Another program's session: psql's, as the server shows it.
    rp::Connection other(uri, QStringLiteral("outra"));
    other.exec("SET application_name = 'psql'");
    other.exec("BEGIN");
    other.exec(QStringLiteral("LOCK TABLE %1").arg(QString::fromLatin1(c.table)));

    QElapsedTimer clock;
    clock.start();
    const Outcome ran = run(c.command);
    const qint64 took = clock.elapsed();
    other.exec("ROLLBACK");

    EXPECT_EQ(ran.code, c.code) << ran.out.toStdString() << ran.err.toStdString();
    const QString named = QStringLiteral(
                              "%1A tabela %2 do banco de dados %3 está sendo gravada por outro programa "
                              "(psql, usuário %4, endereço 127.0.0.1, processo ")
                              .arg(QString::fromUtf8(c.said), QString::fromLatin1(c.table).remove('"'), uri,
                                   rp::test::PgServer::shared().superuser());
    EXPECT_TRUE(ran.err.contains(named)) << ran.err.toStdString();
    // The record waits two seconds, the run the limit set.
    const int waits = c.code == 0 ? 2 : kLockWait;
    EXPECT_TRUE(ran.err.contains(
        QStringLiteral(") há mais de %1 segundos; tente de novo quando ele terminar").arg(waits)))
        << ran.err.toStdString();
    EXPECT_GE(took, 1000) << "it did not wait for the lock";
    EXPECT_LT(took, c.within * 1000) << "it waited past the limit";
}

// On SQLite the same limit is the busy time-out: another program writing the
// order database makes the posting wait that long, then stop, posting nothing.
TEST(SqliteLockWaitTest, AnotherWriterMakesThePostingStopAfterTheLimit) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("inst");
    const QString ini = folder + "/receber-pedidos.ini";
    ASSERT_EQ(rp::test::runProgramText(QStringLiteral(RP_PROGRAM), {"iniciar", folder, "--demo"}).code, 0);
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("Geral/ESPERA_BLOQUEIO", 2);
    }
    const QDir remote(rp::DemoData::remoteDirectory(folder));
    for (const QString& name : remote.entryList({"VENDAS000123*"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(remote.filePath(name), QDir(rp::Settings(ini).pasta()).filePath(name)));
    const auto run = [&](const QStringList& args) {
        return rp::test::runProgramText(QStringLiteral(RP_PROGRAM), QStringList{"--config", ini} + args);
    };
    ASSERT_EQ(run({"gerar", "123"}).code, 0);

    rp::Connection other(folder + "/dados/pedidos/banco.sqlite", QStringLiteral("outro_programa"));
    other.exec("BEGIN IMMEDIATE");
    QElapsedTimer clock;
    clock.start();
    const Outcome ran = run({"atualizar", "123"});
    const qint64 took = clock.elapsed();
    other.exec("ROLLBACK");

    EXPECT_EQ(ran.code, 1) << ran.out.toStdString();
    EXPECT_TRUE(ran.err.contains("por outro programa")) << ran.err.toStdString();
    EXPECT_GE(took, 2000);
    EXPECT_LT(took, 2000 + 3000);
    EXPECT_EQ(run({"atualizar", "123"}).code, 0);
}

// What each command touches. A failed run keeps nothing; the record of a run
// waits two seconds at most for the journal's table.
const Case kCases[] = {
    {"gerar_clientes", {"gerar", "123"}, "\"Acadclie\"", false, 1, "", kLockWait + 3},
    {"gerar_formas", {"gerar", "123"}, "\"Acadfpgt\"", false, 1, "", kLockWait + 3},
    {"gerar_historico", {"gerar", "123"}, "rp_historico", false, 0, "Histórico não gravado: ", 2 + 2},
    {"verificar_produtos", {"verificar", "123"}, "\"Acadprod\"", true, 1, "", kLockWait + 3},
    {"verificar_diario", {"verificar", "123"}, "rp_pedidos_atualizados", true, 1, "", kLockWait + 3},
    {"atualizar_itens", {"atualizar", "123"}, "\"PEDDITEM\"", true, 1, "", kLockWait + 3},
    {"atualizar_pedidos", {"atualizar", "123"}, "\"Acadpedd\"", true, 1, "", kLockWait + 3},
    {"atualizar_produtos", {"atualizar", "123"}, "\"Acadprod\"", true, 1, "", kLockWait + 3},
    {"atualizar_clientes", {"atualizar", "123"}, "\"Acadclie\"", true, 1, "", kLockWait + 3},
    {"atualizar_formas", {"atualizar", "123"}, "\"Acadfpgt\"", true, 1, "", kLockWait + 3},
    {"atualizar_diario", {"atualizar", "123"}, "rp_pedidos_atualizados", true, 1, "", kLockWait + 3},
    {"atualizar_historico", {"atualizar", "123"}, "rp_historico", true, 0, "Histórico não gravado: ", 2 + 2},
    {"historico", {"historico"}, "rp_historico", false, 1, "", kLockWait + 3},
    {"historico_sem_envio", {"historico", "--sem-envio", "2"}, "\"Acadvend\"", false, 1, "", kLockWait + 3},
};

INSTANTIATE_TEST_SUITE_P(Tables, LockWaitTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
