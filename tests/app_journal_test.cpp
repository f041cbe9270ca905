// The run journal and the posting journal end to end, through the program as
// an operator's script runs it, on a demo installation served by a real FTP
// server: receive (one file refused), import, check, post twice, history,
// re-import of a file from importados/, and migrar on an older installation.
// On PostgreSQL the demo's back office is moved to a server database and the
// settings file pointed there before the program runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/installation/demodata.h"
#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/backend/transaction.h"
#include "data/installation.h"
#include "data/journals/runjournal.h"
#include "data/tables/declarations.h"
#include "support/ftpserver.h"
#include "support/pgserver.h"
#include "support/program.h"
#include "support/testinstall.h"

namespace {

using Outcome = rp::test::TextOutcome;

// Runs the built program exactly as given, without adding a settings file. SetUp needs this form
// for iniciar, because the .ini does not exist yet; the tests go through run(), which adds it.
Outcome program(const QStringList& args, const QByteArray& input = {}) {
    return rp::test::runProgramText(QStringLiteral(RP_PROGRAM), args, input);
}

using rp::test::Backend;

// The first column of the first row of one query, through the program's own statements.
QVariant scalarOn(rp::Connection& c, const QString& sql) {
    rp::Statement s(c, sql);
    // One step both executes the statement and fetches the first row, so this also serves
    // statements such as DROP TABLE. With no row the result is an invalid QVariant, which callers
    // see as 0 or an empty string.
    const QVariant v = s.step() ? s.column(0) : QVariant();
    s.reset();
    return v;
}

// Every row of the declared tables of RETAGUARDA, PEDIDOS and SELETOR, from
// the installation's files into the server database at uri.
void copyBackOffice(const QString& folder, const QString& uri) {
    // Two registries are needed: this one finds the databases by alias under the folder, while the
    // other has no aliases and is asked for the server by its URI.
    rp::DatabaseRegistry files(rp::installation::defaultLocations(), folder);
    rp::DatabaseRegistry server({}, folder);
    rp::Connection& to = server.connection(uri);
    // One transaction on the destination spans all the tables, and the commit comes after the last
    // of them, so the copied rows become visible together.
    rp::Transaction tx(to);
    for (const char* alias : {"RETAGUARDA", "PEDIDOS", "SELETOR"}) {
        for (const rp::TableDecl* table : rp::decl::tablesOfDatabase(alias)) {
            QStringList columns, marks;
            // Names and placeholders grow in step, so position i means the same column in the
            // SELECT, the INSERT and the bind below. Fields A and B give "A", "B" and ?, ?. The
            // quotes keep mixed-case names such as Acadpedd, which PostgreSQL would otherwise fold
            // to lower case.
            for (const rp::FieldDecl& f : table->fields) {
                columns << '"' + f.name + '"';
                marks << "?";
            }
            const QString list = columns.join(", ");
            const QString name = '"' + table->tableName() + '"';
            rp::Statement read(files.connection(alias), "SELECT " + list + " FROM " + name);
            rp::Statement write(to,
                                "INSERT INTO " + name + " (" + list + ") VALUES (" + marks.join(", ") + ")");
            // The INSERT is prepared once per table and reused: bind every column, step to
            // execute, then reset so that the next row can be bound.
            while (read.step()) {
                for (int i = 0; i < columns.size(); ++i) write.bind(i, read.column(i));
                write.step();
                write.reset();
            }
            read.reset();
        }
    }
    tx.commit();
}

// Each test gets its own temporary installation and, on PostgreSQL, its own server database, so
// tests can post orders or drop tables without affecting each other.
class JournalTest : public ::testing::TestWithParam<Backend> {
protected:
    QTemporaryDir dir;
    QString folder;
    QString ini;
    QString uri;  // the back office's server database on PostgreSQL
    // Opened by scalar() on first use and kept for the rest of the test; it stays null on SQLite.
    std::unique_ptr<rp::DatabaseRegistry> server;

    bool postgres() const { return GetParam() == Backend::Postgres; }

    void SetUp() override {
        folder = dir.filePath("inst");
        ini = folder + "/receber-pedidos.ini";
        const Outcome made = program({"iniciar", folder, "--demo"});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        if (postgres()) {
            uri = rp::test::PgServer::shared().createDatabase();
            // The tables must exist before copyBackOffice, which only inserts rows.
            rp::installation::createPostgresDatabase(uri);
            copyBackOffice(folder, uri);
            QSettings settings(ini, QSettings::IniFormat);
            // The three aliases share one URI, so RETAGUARDA, PEDIDOS and SELETOR all live in the
            // same server database. Each becomes a key in the [Bancos] section.
            for (const char* alias : {"RETAGUARDA", "PEDIDOS", "SELETOR"})
                settings.setValue(QStringLiteral("Bancos/") + alias, uri);
            // Forces the file to disk now, since the program reads it from another process;
            // status() is only meaningful after that.
            settings.sync();
            ASSERT_EQ(settings.status(), QSettings::NoError);
        }
    }
    void TearDown() override {
        // The test's own connection has to be closed first: by default PostgreSQL refuses to drop
        // a database that still has sessions connected.
        server.reset();
        if (postgres()) rp::test::PgServer::shared().dropDatabase(uri);
    }
    Outcome run(QStringList args, const QByteArray& input = {}) {
        // Prepending the path and then the option puts them in the right order: {"gerar", "123"}
        // becomes --config, the .ini path, gerar, 123.
        args.prepend(ini);
        args.prepend("--config");
        return program(args, input);
    }
    QString pedidos() const { return folder + "/dados/pedidos/banco.sqlite"; }
    // One value from PEDIDOS, outside the program.
    QVariant scalar(const QString& sql) {
        if (!postgres()) return rp::test::fileScalar(pedidos(), sql);
        if (!server) server = std::make_unique<rp::DatabaseRegistry>(QMap<QString, QString>{}, folder);
        return scalarOn(server->connection(uri), sql);
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    // The declared tables' columns and indexes in PEDIDOS, as the database describes them.
    QString declaredSchema() {
        // RP_ tables are left out, so the text stays equal when only the journals change. On
        // PostgreSQL the parts are sorted to make two snapshots comparable, ILIKE is used because
        // unquoted names are stored in lower case, and \_ matches a literal underscore. On SQLite,
        // group_concat skips the automatic indexes, whose sql is NULL.
        return scalar(postgres()
                          ? "SELECT string_agg(d, ';' ORDER BY d) FROM ("
                            " SELECT table_name || '.' || column_name || ' ' || data_type || ' '"
                            " || coalesce(collation_name, '') AS d FROM information_schema.columns"
                            " WHERE table_schema = 'public' AND table_name NOT ILIKE 'RP\\_%'"
                            " UNION ALL SELECT indexdef FROM pg_indexes"
                            " WHERE schemaname = 'public' AND tablename NOT ILIKE 'RP\\_%') s"
                          : "SELECT group_concat(sql, ';') FROM sqlite_master WHERE name NOT LIKE 'RP_%'")
            .toString();
    }
};

TEST_P(JournalTest, ReceiveImportCheckPostTwiceAndTheHistory) {
    const QString remote = rp::DemoData::remoteDirectory(folder);
    const QStringList files = QDir(remote).entryList({"VENDAS000123*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    rp::test::FtpServer server(rp::DemoData::ftpRoot(folder), {"--refuse-retr", files[1]});
    server.start();
    ASSERT_EQ(run({"configurar", "PORTA", QString::number(server.port())}).code, 0);
    ASSERT_EQ(run({"configurar", "USUARIO", rp::test::FtpServer::kUser}).code, 0);
    ASSERT_EQ(run({"configurar", "SENHA"}, QByteArray(rp::test::FtpServer::kPassword) + "\n").code, 0);

    // The refused file is named after the count and fails the command.
    const Outcome received = run({"receber", "123"});
    EXPECT_EQ(received.code, 1) << received.err.toStdString();
    EXPECT_TRUE(received.out.contains("1 Arquivo(s) Recebido(s) com Sucesso! 1 com erro: " + files[1]))
        << received.out.toStdString();
    const Outcome staged = run({"gerar", "123"});
    ASSERT_EQ(staged.code, 0) << staged.err.toStdString();

    // Another rep's code is refused by the reports too.
    const Outcome report = run({"relatorio", "sintetico", "7", "--pdf", dir.filePath("x.pdf")});
    EXPECT_EQ(report.code, 1);
    EXPECT_TRUE(report.err.contains("são do vendedor 000123, não do vendedor 000007"))
        << report.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));

    // The demo's data is clean: products, clients, payment forms and totals agree.
    const Outcome checked = run({"verificar", "123"});
    EXPECT_EQ(checked.code, 0) << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains("nenhum problema encontrado")) << checked.out.toStdString();

    const Outcome first = run({"atualizar", "123"});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("Atualização Concluida!\n")) << first.out.toStdString();
    const int posted = count(R"(SELECT COUNT(*) FROM "Acadpedd" WHERE "CODIGO" >= '000042')");
    ASSERT_GT(posted, 0);
    EXPECT_GT(count(R"(SELECT COUNT(*) FROM "PEDDITEM" WHERE "PEDIDO" >= '000042')"),
              0);  // the demo's items are posted

    const Outcome second = run({"atualizar", "123"});
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.out.count(" já atualizado como "), posted) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains("Nenhum pedido atualizado.")) << second.out.toStdString();
    EXPECT_EQ(count(R"(SELECT COUNT(*) FROM "Acadpedd" WHERE "CODIGO" >= '000042')"), posted);
    const Outcome recheck = run({"verificar", "123"});
    EXPECT_EQ(recheck.code, 3);

    // The journal says which device order became which code.
    EXPECT_EQ(
        count(R"(SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS j JOIN "Acadpedd" a ON a."CODIGO" = j.CODIGO )"
              R"(WHERE j.VENDEDOR = '000123' AND a."CLIENTE" = j.CLIENTE)"),
        posted);

    // Re-importing a kept file stages its orders again; posting adds nothing.
    const QString kept = folder + "/trabalho/importados/" + files[0];
    ASSERT_TRUE(QFile::exists(kept));
    const Outcome again = run({"gerar", "123", "--arquivo", kept});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(QDir(folder + "/trabalho/importados").entryList(QDir::Files).size(), 1);
    EXPECT_EQ(run({"atualizar", "123"}).code, 0);
    EXPECT_EQ(count(R"(SELECT COUNT(*) FROM "Acadpedd" WHERE "CODIGO" >= '000042')"), posted);
    // A file elsewhere is copied in and left in place; a name of another rep is bad usage.
    const QString outside = dir.filePath(files[0]);
    ASSERT_TRUE(QFile::copy(kept, outside));
    EXPECT_EQ(run({"gerar", "123", "--arquivo", outside}).code, 0);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(QDir(folder + "/trabalho/importados").entryList(QDir::Files).size(), 2);
    EXPECT_EQ(run({"gerar", "7", "--arquivo", outside}).code, 2);

    const Outcome history = run({"historico", "123"});
    ASSERT_EQ(history.code, 0) << history.err.toStdString();
    const QString h = history.out;
    EXPECT_TRUE(h.contains(QStringLiteral("%1: falhou: ").arg(files[1]))) << h.toStdString();
    EXPECT_TRUE(h.contains(
        QRegularExpression(files[0] + ": \\d+ bytes, SHA-256 [0-9a-f]{64}; no servidor: BKP_" + files[0])))
        << h.toStdString();
    EXPECT_TRUE(h.contains(
        QRegularExpression(files[0] + ": \\d+ linhas, SHA-256 [0-9a-f]{64}; \\d+ pedidos, \\d+ itens")))
        << h.toStdString();
    EXPECT_TRUE(h.contains("Pedido ")) << h.toStdString();
    EXPECT_TRUE(h.contains(" atualizado como 000042")) << h.toStdString();
    // The receive that exited 1 (a file did not arrive) is a failed run, with its last line.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RP_HISTORICO WHERE COMANDO = 'receber' AND RESULTADO = 'erro' AND "
                    "MENSAGEM LIKE '1 Arquivo(s) Recebido(s) com Sucesso! 1 com erro: %'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RP_HISTORICO WHERE COMANDO = 'receber'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RP_HISTORICO WHERE COMANDO = 'atualizar'"), 3);
    EXPECT_EQ(run({"historico", "7"}).out.trimmed(), "Nenhuma execução no histórico.");
    EXPECT_EQ(run({"historico", "--desde", "31/12/2999"}).out.trimmed(), "Nenhuma execução no histórico.");
    EXPECT_EQ(run({"historico", "--desde", "ontem"}).code, 2);
}

// A posting's run journal entry names its run and range of codes; which
// order got which code is read back from the posting journal, so that
// historico shows every one of them as the entry always did, and an entry
// written in the older form (every order in the entry) shows as it was.
TEST_P(JournalTest, HistoricoReadsAPostingsOrdersBackFromThePostingJournal) {
    const QString remote = rp::DemoData::remoteDirectory(folder);
    for (const QString& f : QDir(remote).entryList({"VENDAS000123*"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(remote + "/" + f, folder + "/trabalho/" + f));
    ASSERT_EQ(run({"gerar", "123"}).code, 0);
    const Outcome posted = run({"atualizar", "123"});
    ASSERT_EQ(posted.code, 0) << posted.err.toStdString();
    const QRegularExpressionMatch range =
        QRegularExpression("(\\d+) pedidos atualizados: (\\d{6}) a (\\d{6})").match(posted.out);
    ASSERT_TRUE(range.hasMatch()) << posted.out.toStdString();

    const QString details =
        scalar("SELECT DETALHES FROM RP_HISTORICO WHERE COMANDO = 'atualizar'").toString();
    EXPECT_EQ(details, QStringLiteral("Execução 1 do diário de pedidos: %1 pedidos, %2 a %3")
                           .arg(range.captured(1), range.captured(2), range.captured(3)));
    const QString mapping =
        scalar(postgres() ? "SELECT string_agg('    Pedido ' || NUMERO || ' atualizado como ' || CODIGO, "
                            "E'\\n' ORDER BY CODIGO) FROM RP_PEDIDOS_ATUALIZADOS"
                          : "SELECT group_concat(l, char(10)) FROM (SELECT '    Pedido ' || NUMERO || "
                            "' atualizado como ' || CODIGO AS l FROM RP_PEDIDOS_ATUALIZADOS ORDER BY CODIGO)")
            .toString();
    ASSERT_EQ(mapping.count('\n') + 1, range.captured(1).toInt());

    // An entry of an earlier version, which held every order itself.
    {
        rp::DatabaseRegistry files(rp::installation::defaultLocations(), folder);
        if (postgres() && !server)
            server = std::make_unique<rp::DatabaseRegistry>(QMap<QString, QString>{}, folder);
        rp::Connection& c = postgres() ? server->connection(uri) : files.connection("PEDIDOS");
        rp::RunRecord old;
        old.comando = "atualizar";
        old.vendedor = "000123";
        old.inicio = old.fim = QDateTime::currentDateTime().addDays(-1);
        old.concluido = true;
        old.detalhes = QStringList{"Execução 9 do diário de pedidos", "Pedido 777 atualizado como 000009"};
        rp::RunJournal(c).record(old);
    }

    const Outcome history = run({"historico", "123"});
    ASSERT_EQ(history.code, 0) << history.err.toStdString();
    EXPECT_TRUE(history.out.contains("    Execução 1 do diário de pedidos\n" + mapping + "\n"))
        << history.out.toStdString();
    EXPECT_EQ(history.out.count(" atualizado como "), range.captured(1).toInt() + 1)
        << history.out.toStdString();
    EXPECT_TRUE(
        history.out.contains("    Execução 9 do diário de pedidos\n    Pedido 777 atualizado como 000009\n"))
        << history.out.toStdString();
}

TEST_P(JournalTest, AFailedRunIsRecordedWithItsError) {
    QFile::remove(folder + "/trabalho/VENDAS000123x.txt");
    QFile bad(folder + "/trabalho/VENDAS000123x.txt");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The name matches rep 123, so gerar picks the file up, and the unreadable date is on its
    // first line, which is why the recorded message must say linha 1.
    bad.write("PED000001xx/yy/zzzz\r\n");
    bad.close();
    const Outcome failed = run({"gerar", "123"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RP_HISTORICO WHERE COMANDO = 'gerar' AND RESULTADO = 'erro' "
                    "AND MENSAGEM LIKE '%VENDAS000123x.txt, linha 1%'"),
              1);
}

TEST_P(JournalTest, AnOlderInstallationNeedsMigrarAndMigrarTouchesNoDeclaredTable) {
    for (const char* sql : {"DROP TABLE RP_HISTORICO", "DROP TABLE RP_PEDIDOS_ATUALIZADOS"}) scalar(sql);
    const QString schemaBefore = declaredSchema();
    ASSERT_TRUE(schemaBefore.contains("Acadpedd")) << schemaBefore.toStdString();
    const Outcome refused = run({"verificar", "123"});
    EXPECT_EQ(refused.code, 1);
    // The hint names the settings file the run was given; the window refuses to start with the same one.
    const QRegularExpressionMatch hint =
        QRegularExpression(QStringLiteral("execute \"(receber-pedidos [^\"]+ migrar)\"")).match(refused.err);
    ASSERT_TRUE(hint.hasMatch()) << refused.err.toStdString();
    EXPECT_TRUE(hint.captured(1).contains(QStringLiteral("--config ")) && hint.captured(1).contains(ini))
        << hint.captured(1).toStdString();
    const Outcome window = program({"--config", ini});
    EXPECT_EQ(window.code, 1);
    EXPECT_TRUE(window.err.contains(hint.captured(0))) << window.err.toStdString();

    // The hint as a shell runs it, pasted from another folder.
    QProcess shell;
    shell.setWorkingDirectory(QDir::rootPath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RP"), QStringLiteral(RP_PROGRAM));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    shell.setProcessEnvironment(env);
    shell.start(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"), QStringLiteral("receber-pedidos() { \"$RP\" \"$@\"; }; ") + hint.captured(1)});
    ASSERT_TRUE(shell.waitForFinished(60000));
    const Outcome migrated{shell.exitCode(), QString::fromUtf8(shell.readAllStandardOutput()),
                           QString::fromUtf8(shell.readAllStandardError())};
    EXPECT_EQ(migrated.code, 0) << migrated.err.toStdString();
    EXPECT_TRUE(migrated.out.contains("Tabela criada: PEDIDOS: RP_PEDIDOS_ATUALIZADOS"))
        << migrated.out.toStdString();
    EXPECT_EQ(declaredSchema(), schemaBefore);
    EXPECT_TRUE(run({"migrar"}).out.contains("Nada a fazer"));
    EXPECT_NE(run({"verificar", "123"}).code, 1);
}

// The demo's sales files, put into the work folder as "receber" would.
void fetchDemoFiles(const QString& folder) {
    const QString remote = rp::DemoData::remoteDirectory(folder);
    for (const QString& name : QDir(remote).entryList({"VENDAS*"}, QDir::Files))
        QFile::copy(QDir(remote).filePath(name), folder + "/trabalho/" + name);
}

// gerar over another rep's orders not yet posted: refused, nothing lost;
// with --descartar done, and the discarded numbers are in the history.
TEST_P(JournalTest, GerarRefusesToDropUnpostedOrdersUnlessTold) {
    fetchDemoFiles(folder);
    ASSERT_EQ(run({"gerar", "123"}).code, 0);

    const Outcome refused = run({"gerar", "7"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.startsWith("Há 5 pedidos do vendedor 000123 ainda não atualizados.\n"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("gerar 000007 --descartar")) << refused.err.toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/trabalho/VENDAS000007_0001.txt"));
    const Outcome stillThere = run({"verificar", "123"});
    EXPECT_TRUE(stillThere.out.contains("5 pedidos recebidos")) << stillThere.out.toStdString();

    const Outcome discarded = run({"gerar", "7", "--descartar"});
    ASSERT_EQ(discarded.code, 0) << discarded.err.toStdString();
    EXPECT_TRUE(discarded.out.contains("2 pedidos recebidos")) << discarded.out.toStdString();
    const Outcome history = run({"historico", "7"});
    EXPECT_TRUE(
        history.out.contains("Descartados 5 pedidos do vendedor 000123 ainda não atualizados: "
                             "000501, 000502, 000503, 000504, 000505"))
        << history.out.toStdString();
    EXPECT_TRUE(history.out.contains("Há 5 pedidos do vendedor 000123 ainda não atualizados."))
        << history.out.toStdString();

    // Once posted, the staging is replaced without a word.
    ASSERT_EQ(run({"atualizar", "7"}).code, 0);
    const QString kept = folder + "/trabalho/importados/VENDAS000123_0001.txt";
    EXPECT_EQ(run({"gerar", "123", "--arquivo", kept}).code, 0);
}

// A staging filled before the program kept each order's identity (or its
// owner) is neither posted nor checked, and says how to get out of it.
TEST_P(JournalTest, AStagingWithoutIdentitiesIsRefusedAndMigrarSaysSo) {
    fetchDemoFiles(folder);
    ASSERT_EQ(run({"gerar", "123"}).code, 0);
    {
        rp::DatabaseRegistry files(rp::installation::defaultLocations(), folder);
        files.connection("RECEBER").exec("DROP TABLE RP_PEDIDOS_ORIGEM");
    }
    const Outcome migrated = run({"migrar"});
    ASSERT_EQ(migrated.code, 0) << migrated.err.toStdString();
    EXPECT_TRUE(migrated.out.contains("Tabela criada: RECEBER: RP_PEDIDOS_ORIGEM"))
        << migrated.out.toStdString();
    EXPECT_TRUE(migrated.out.contains("5 dos 5 pedidos recebidos não têm a identificação"))
        << migrated.out.toStdString();
    for (const char* command : {"atualizar", "verificar"}) {
        const Outcome refused = run({command, "123"});
        EXPECT_EQ(refused.code, 1) << command;
        EXPECT_TRUE(refused.err.contains("gerar VENDEDOR --arquivo importados/ARQUIVO"))
            << refused.err.toStdString();
    }
    EXPECT_EQ(count(R"(SELECT COUNT(*) FROM "Acadpedd" WHERE "CODIGO" >= '000042')"), 0);
    // The reports still print it.
    EXPECT_EQ(run({"relatorio", "sintetico", "123", "--pdf", dir.filePath("s.pdf")}).code, 0);

    // Imported again from importados/, the orders are postable.
    const QString kept = folder + "/trabalho/importados/";
    ASSERT_EQ(run({"gerar", "123", "--arquivo", kept + "VENDAS000123_0001.txt", "--descartar"}).code, 0);
    const Outcome posted = run({"atualizar", "123"});
    EXPECT_EQ(posted.code, 0) << posted.err.toStdString();
    EXPECT_GT(count(R"(SELECT COUNT(*) FROM "Acadpedd" WHERE "CODIGO" >= '000042')"), 0);
}

// Runs every JournalTest case once per backend, with the backend's name as the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(Backends, JournalTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return std::string(rp::test::backendName(info.param)); });

}  // namespace
