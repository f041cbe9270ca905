// Client registrations: the back-office row they create or update, and its
// copy into every company marked to receive it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/tables/declarations.h"
#include "data/windowcursors.h"
#include "fixtures/import/salesfixture.h"
#include "import/clientpass.h"
#include "import/importrun.h"
#include "support/pgserver.h"
#include "support/testinstall.h"
#include "usecases/importsales.h"

using namespace rp;
using rp::test::cli;
using rp::test::ped;

namespace {

class ClientImportTest : public ::testing::TestWithParam<test::Backend> {
protected:
    // GoogleTest builds a new fixture object for each test, so each test starts from a TestInstall
    // of its own.
    test::TestInstall inst{GetParam()};

    void file(const QString& name, const QStringList& lines) {
        test::writeSalesFile(QDir(inst.workFolder()).filePath(name), lines);
    }
    // The window's cursors then stand where the window places them after a run.
    void run(const QString& code = QStringLiteral("000123")) {
        ImportRun r(inst.databases(), inst.workFolder(), {});
        ASSERT_TRUE(r.run(code));
        usecase::reloadAfterImport(inst.tabelas(), r.cursorPlaces());
    }
    // A client column as stored in the database behind an alias or a directory; null when no such row.
    QVariant column(const QString& db, const QString& codigo, const QString& name) {
        const QVariant v = inst.scalar(
            db, QStringLiteral(R"(SELECT "%1" FROM "Acadclie" WHERE "CODIGO" = ?)").arg(name), {codigo});
        return v.isNull() ? QVariant() : v;  // SQL's NULL, whatever its type, as one "no value"
    }
    int rows(const QString& db, const QString& codigo) {
        return inst
            .scalar(db, QStringLiteral(R"(SELECT COUNT(*) FROM "Acadclie" WHERE "CODIGO" = ?)"), {codigo})
            .toInt();
    }
    void company(const QString& descricao, const QString& diretorio, const QString& recebe) {
        inst.exec(
            QStringLiteral("SELETOR"),
            QStringLiteral(R"(INSERT INTO "Dados" ("DESCRICAO", "DIRETORIO1", "RECEBE") VALUES (?, ?, ?))"),
            {descricao, diretorio, recebe});
    }
};

// The flag stands at body position 449, after a three-character record type, so it is character
// 452 of the line. cutAfter(451) therefore ends the line just before it, and the import must treat
// that client like one with any flag other than a capital J.
TEST_P(ClientImportTest, NewClientGetsTheRecordAndTheDefaults) {
    struct Case {
        const char* name;
        QString line;
        bool company;
    };
    const QVector<Case> cases = {
        {"J", cli("000001", "Novo Hamburgo", "J"), true},
        {"lower-case j", cli("000002", "Novo Hamburgo", "j"), false},
        {"F", cli("000003", "Novo Hamburgo", "F"), false},
        {"blank", cli("000004", "Novo Hamburgo", " "), false},
        {"line ends before the flag", cli("000005", "Novo Hamburgo").cutAfter(451), false},
    };
    // One file carries all the cases; the differing client codes keep their rows apart.
    QStringList lines;
    for (const Case& c : cases) lines << c.line;
    file("VENDAS000123.txt", lines);
    run("000123");

    const QString db = QStringLiteral("RETAGUARDA");
    for (const Case& c : cases) {
        // The code follows the three-character record type: from index 3, six characters.
        const QString code = c.line.mid(3, 6);
        // Texts are stored with their padding, hence the leftJustified widths. The same two source
        // fields feed either CGC and INSCRICAO or CPF and CI, and the second pair is narrower:
        // "12.345.678/0001-90" has 18 characters and is cut to "12.345.678/000", and "123/4567890"
        // loses its last digit. The pair not chosen must hold no value. VENDEDOR is the code the
        // run was started with.
        const QVector<std::pair<const char*, QVariant>> expected = {
            {"VENDEDOR", "000123"},
            {"PRACA", "000001"},
            {"TIPO_ATIV", "000001"},
            {"ATIVO", "A"},
            {"NOME", QString("Nome " + code).leftJustified(50)},
            {"FANTASIA", QString("Fantasia " + code).leftJustified(30)},
            {"ENDERECO", QString("Rua " + code).leftJustified(40)},
            {"BAIRRO", QString("Centro").leftJustified(20)},
            {"CIDADE", QString("Novo Hamburgo").leftJustified(35)},
            {"CEP", "90000-000"},
            {"FONE", QString("51 3333-0000").leftJustified(20)},
            {"FAX", QString("51 3333-0001").leftJustified(20)},
            {"CELULAR", QString("51 99999-0000").leftJustified(20)},
            {"EMAIL", QString("contato@" + code + ".com.br").leftJustified(40)},
            {"CONTATO", QString("Contato " + code).leftJustified(30)},
            {"OBS_GERAL", QString("Observações " + code).leftJustified(40)},
            {"UF", "RS"},
            {"CGC", c.company ? QVariant(QString("12.345.678/0001-90")) : QVariant()},
            {"INSCRICAO", c.company ? QVariant(QString("123/4567890").leftJustified(15)) : QVariant()},
            {"CPF",
             c.company ? QVariant() : QVariant(QString("12.345.678/0001-90").leftJustified(14).left(14))},
            {"CI", c.company ? QVariant() : QVariant(QString("123/4567890").left(10))},
            {"DATA_FICHA", QVariant()},
            {"TABELA", QVariant()},
        };
        for (const auto& [name, value] : expected)
            EXPECT_EQ(column(db, code, name), value) << c.name << " " << name;
    }
}

// Covers the update path: the values a new client would get for VENDEDOR, PRACA, TIPO_ATIV and
// ATIVO must not overwrite those of a row already there.
TEST_P(ClientImportTest, ExistingClientKeepsWhatTheRecordDoesNotCarry) {
    // Each seeded value differs from what the import would write, so a column wrongly overwritten,
    // or wrongly left alone, shows up.
    inst.exec(
        "RETAGUARDA",
        R"(INSERT INTO "Acadclie" ("CODIGO", "NOME", "VENDEDOR", "PRACA", "TIPO_ATIV", "ATIVO", "CPF", "CI", )"
        R"("CGC", "INSCRICAO", "DATA_FICHA") VALUES ('000001', 'Antigo', '000999', '000777', '000555', )"
        R"('I', '111', '222', '333', '444', '01/01/2020'))");
    // Two records for one client in one file: the second updates the row the first wrote.
    file("VENDAS000123.txt", {cli("000001", "Gravataí", "J"), cli("000001", "Cachoeirinha", "F")});
    run();
    EXPECT_EQ(rows("RETAGUARDA", "000001"), 1);
    // The J record replaces CGC and INSCRICAO, and the F record replaces CPF and CI without
    // clearing the first pair. After both, the row holds both pairs, and the seeded '111' to '444'
    // are gone.
    const QVector<std::pair<const char*, QVariant>> expected = {
        {"NOME", QString("Nome 000001").leftJustified(50)},
        {"CIDADE", QString("Cachoeirinha").leftJustified(35)},
        {"VENDEDOR", "000999"},
        {"PRACA", "000777"},
        {"TIPO_ATIV", "000555"},
        {"ATIVO", "I"},
        {"DATA_FICHA", "01/01/2020"},
        {"CGC", "12.345.678/0001-90"},  // from the first record
        {"INSCRICAO", QString("123/4567890").leftJustified(15)},
        {"CPF", QString("12.345.678/0001-90").left(14)},  // from the second
        {"CI", "123/456789"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(column("RETAGUARDA", "000001", name), value) << name;
}

// The mark is compared exactly: "s", an empty mark and "S " receive nothing. These three entries
// share the directory e2, so a single row found there means that a wrong mark was accepted.
TEST_P(ClientImportTest, CopiedIntoEveryCompanyMarkedS) {
    const QString e1 = inst.addCompany("empresas/e1");
    const QString e2 = inst.addCompany("empresas/e2");
    const QString e3 = inst.addCompany("empresas/e3");
    // relative: taken from the installation folder
    company("Um", inst.postgres() ? e1 : QStringLiteral("empresas/e1"), "S");
    company("Dois", e2, "s");
    company("Tres", e3, "S");
    company("Quatro", e2, "");
    company("Cinco", e2, "S ");
    // The client exists in the back office with columns no record carries, and in company 3 with a
    // row of its own whose TABELA the copy must not touch.
    inst.exec("RETAGUARDA",
              R"(INSERT INTO "Acadclie" ("CODIGO", "DATA_FICHA", "VAL_ALUGUEL", "ICM_IPI", "NUM_DEPEND", )"
              R"("TABELA", "PRACA") VALUES ('000001', '10/10/2010', 1234.5, TRUE, 3, 'T1', '000042'))");
    // Company 3 already has client 000001, so its copy is an update, while company 1 gets an
    // insert. 'velho' and 'velha' must be replaced and 'T9' must stay.
    inst.exec(e3, R"(INSERT INTO "Acadclie" ("CODIGO", "NOME", "DATA_FICHA", "TABELA", "ATIVO") )"
                  R"(VALUES ('000001', 'velho', 'velha', 'T9', 'I'))");
    // 000001 updates the seeded back-office row and 000002 creates one, so both kinds of source
    // row are copied.
    file("VENDAS000123.txt", {cli("000001", "Viamão"), cli("000002", "Alvorada")});
    run();

    for (const QString& dir : {e1, e3}) {
        EXPECT_EQ(rows(dir, "000001"), 1) << dir.toStdString();
        EXPECT_EQ(rows(dir, "000002"), 1) << dir.toStdString();
        // Every copied column equals the back office's; numbers, dates and
        // flags keep "no value", a text field's empty text may be stored either way.
        for (const QString& name : ClientPass::copiedColumns()) {
            // The declared field kind decides how strictly to compare. For texts toString() makes
            // NULL and "" equal; for other kinds the variants are compared directly, so a missing
            // number turned into 0 fails.
            const FieldKind kind = decl::WwtblClientes().field(name)->kind;
            const bool text = kind == FieldKind::Text || kind == FieldKind::Memo;
            for (const char* code : {"000001", "000002"}) {
                const QVariant copy = column(dir, code, name), original = column("RETAGUARDA", code, name);
                if (text)
                    EXPECT_EQ(copy.toString(), original.toString())
                        << dir.toStdString() << " " << code << " " << name.toStdString();
                else
                    EXPECT_EQ(copy, original)
                        << dir.toStdString() << " " << code << " " << name.toStdString();
            }
        }
    }
    // The loop above checks just the names in the list and would still pass if some were dropped;
    // the count guards against that.
    EXPECT_EQ(ClientPass::copiedColumns().size(), 60);
    // No sales record carries these values, so they can reach company 3 only from the stored
    // back-office row, not from the line being imported.
    EXPECT_EQ(column(e3, "000001", "DATA_FICHA"), "10/10/2010");
    EXPECT_EQ(column(e3, "000001", "VAL_ALUGUEL"), 1234.5);
    EXPECT_EQ(column(e3, "000001", "ICM_IPI"), 1);
    EXPECT_EQ(column(e3, "000001", "NUM_DEPEND"), 3);
    EXPECT_EQ(column(e3, "000001", "TABELA"), "T9");
    // A client new to the company gets no TABELA at all, not even the back office's 'T1'.
    EXPECT_EQ(column(e1, "000001", "TABELA"), QVariant());
    EXPECT_EQ(rows(e2, "000001") + rows(e2, "000002"), 0);

    // The selector stays open behind its filter; the company table on the last company.
    EXPECT_TRUE(inst.tabelas().DadosSeletor.active());
    EXPECT_TRUE(inst.tabelas().DadosSeletor.filtered());
    EXPECT_EQ(inst.tabelas().DadosSeletor.filter(), "RECEBE='S'");
    // Quatro and Cinco were listed after Tres, but without the exact mark they are not opened, so
    // the table remains on e3.
    EXPECT_EQ(inst.tabelas().wwtbl_clientes.databaseName(), e3);
}

// A company whose client table cannot be opened here ends that client's copy
// where it stands; the import succeeds and says it, naming the company, on
// a line of its own and in the journal, once per file.
TEST_P(ClientImportTest, MissingCompanyDirectoryEndsThatClientsCopyWithAWarning) {
    const QString e1 = inst.addCompany("empresas/e1");
    const QString e3 = inst.addCompany("empresas/e3");
    // A folder without a database, or on the server a database that is not there.
    const QString missing =
        inst.postgres() ? test::PgServer::shared().uri("rp_sumiu") : inst.path("empresas/sumiu");
    company("Um", e1, "S");
    company("Sumiu", missing, "S");
    company("Tres", e3, "S");
    company("Relativa sumida", "empresas/sumiu2", "S");
    file("VENDAS000123a.txt", {cli("000001", "Viamão"), cli("000002", "Alvorada")});
    file("VENDAS000123b.txt", {cli("000003", "Guaíba"), ped("000010", "000003")});
    QStringList statuses;
    ImportRun r(inst.databases(), inst.workFolder(), [&](const QString& s) { statuses << s; });
    ASSERT_TRUE(r.run("000123"));
    usecase::reloadAfterImport(inst.tabelas(), r.cursorPlaces());

    for (const char* code : {"000001", "000002", "000003"}) {
        EXPECT_EQ(rows("RETAGUARDA", code), 1) << code;
        EXPECT_EQ(rows(e1, code), 1) << code;
        EXPECT_EQ(rows(e3, code), 0) << code;  // after the failing company: nothing
    }
    if (inst.postgres())
        EXPECT_EQ(
            inst.scalar("SELETOR", "SELECT COUNT(*) FROM pg_database WHERE datname = 'rp_sumiu'").toInt(), 0);
    else
        EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(inst.path("empresas/sumiu2")));
    const QString warning =
        QStringLiteral(
            "Aviso: a tabela de clientes da empresa Sumiu (%1) não pôde ser usada; os clientes deste "
            "arquivo não foram copiados para ela: ")
            .arg(missing);
    ASSERT_EQ(statuses.size(), 3) << statuses.join('|').toStdString();
    EXPECT_TRUE(statuses[0].startsWith(warning)) << statuses[0].toStdString();
    EXPECT_EQ(statuses[1], "VENDAS000123b.txt - 000010");
    EXPECT_TRUE(statuses[2].startsWith(warning)) << statuses[2].toStdString();
    const QStringList journal = r.journalLines();
    ASSERT_EQ(journal.size(), 4) << journal.join('\n').toStdString();
    EXPECT_TRUE(journal[0].startsWith("VENDAS000123a.txt: "));
    EXPECT_EQ(journal[1], statuses[0]);
    EXPECT_TRUE(journal[2].startsWith("VENDAS000123b.txt: "));
    EXPECT_EQ(journal[3], statuses[2]);
    EXPECT_EQ(inst.tabelas().wwtbl_clientes.state(), Cursor::State::Inactive);
}

// Source and target of the copy are the same row here. It must neither be doubled nor lose the
// values just written to it.
TEST_P(ClientImportTest, CompanyInTheBackOfficeDirectoryGetsTheSameRow) {
    company("Matriz", inst.postgres() ? inst.serverUri() : inst.path("dados/retaguarda"), "S");
    file("VENDAS000123.txt", {cli("000001", "Viamão")});
    run();
    EXPECT_EQ(rows("RETAGUARDA", "000001"), 1);
    EXPECT_EQ(column("RETAGUARDA", "000001", "ATIVO"), "A");
}

// With the single company marked "N" the client is still stored in the back office, and the
// company table is not opened at all.
TEST_P(ClientImportTest, NoReceivingCompanyOpensNoCompanyTable) {
    const QString e1 = inst.addCompany("empresas/e1");
    company("Um", inst.postgres() ? e1 : QStringLiteral("empresas/e1"), "N");
    file("VENDAS000123.txt", {cli("000001", "Viamão")});
    run();
    EXPECT_EQ(rows("RETAGUARDA", "000001"), 1);
    EXPECT_EQ(rows(e1, "000001"), 0);
    EXPECT_FALSE(inst.tabelas().wwtbl_clientes.active());
}

// The records of a file go to the back office a batch at a time (two here,
// so that a client given twice falls within one batch and across two); the
// rows they leave, in the back office and in every receiving company, are
// the rows the same records leave written one at a time (each in a file of
// its own): new and existing clients, the person's and the company's
// documents, a client given twice or three times.
TEST_P(ClientImportTest, ARecordsBatchLeavesTheRowsOneRecordAtATimeLeaves) {
    const auto prepare = [](test::TestInstall& in) {
        QStringList companies;
        for (const char* dir : {"empresas/e1", "empresas/e2"}) {
            companies << in.addCompany(dir);
            in.exec("SELETOR",
                    R"(INSERT INTO "Dados" ("DESCRICAO", "DIRETORIO1", "RECEBE") VALUES (?, ?, 'S'))",
                    {QString::fromLatin1(dir), companies.last()});
        }
        for (const char* code : {"E00001", "E00002", "E00003"})
            in.exec(
                "RETAGUARDA",
                R"(INSERT INTO "Acadclie" ("CODIGO", "NOME", "VENDEDOR", "CPF", "CI", "CGC", "INSCRICAO", )"
                R"("DATA_FICHA", "TABELA") VALUES (?, 'Antigo', '000999', 'cpf', 'ci', 'cgc', 'ie', )"
                R"('01/01/2020', 'T1'))",
                {QString::fromLatin1(code)});
        // The second company knows one of them already, with a column the copy leaves alone.
        in.exec(companies[1],
                R"(INSERT INTO "Acadclie" ("CODIGO", "NOME", "TABELA") VALUES ('E00002', 'x', 'T9'))");
        return companies;
    };
    // Each record's documents its own, so that it shows which record's pair a row kept.
    int n = 0;
    const auto record = [&n](const char* code, const char* city, const char* flag) {
        ++n;
        return QString(cli(code, city, flag)
                           .at(327, QStringLiteral("doc %1 %2").arg(code).arg(n).leftJustified(20))
                           .at(347, QStringLiteral("ie %1").arg(n).leftJustified(20)));
    };
    const QStringList lines = {
        record("N00001", "Canoas", "J"),
        record("E00001", "Esteio", "F"),  // a batch
        record("N00001", "Gravataí", "F"),
        record("N00002", "Viamão", " "),  // new twice, across batches
        record("E00002", "Guaíba", "J"),
        record("E00002", "Alvorada", "F"),  // existing twice, one batch
        record("N00003", "Sapucaia", "J"),
        record("N00003", "Cachoeirinha", "J"),
        record("E00001", "Triunfo", "J"),
        record("N00001", "Eldorado", "J"),  // three times, the third late
        record("E00003", "Charqueadas", "F"),
    };
    // Every row of the client table, by code, without the row identity each database gives.
    const auto rowsOf = [](test::TestInstall& in, const QString& db) {
        Connection& c = in.databases().connection(db);
        const QString stored = c.storedTableName("Acadclie");
        QStringList columns;
        for (const QString& column : c.storedColumnNames(stored))
            if (column.compare("RP_ID", Qt::CaseInsensitive) != 0) columns << '"' + column + '"';
        QList<QVariantList> rows;
        Statement q(
            c, QStringLiteral(R"(SELECT %1 FROM "%2" ORDER BY "CODIGO")").arg(columns.join(','), stored));
        q.forEachRow([&](const Statement& row) {
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i) values << row.column(i);
            rows << values;
        });
        return rows;
    };
    const auto runAll = [](test::TestInstall& in) {
        ImportRun r(in.databases(), in.workFolder(), {});
        EXPECT_TRUE(r.run("000123"));
        int clients = 0, copies = 0;
        for (const ImportRun::FileReport& f : r.files()) {
            clients += f.clients;
            copies += f.copies;
        }
        return std::pair{clients, copies};
    };

    const QStringList companies = prepare(inst);
    file("VENDAS000123.txt", lines);
    ClientPass::setBatchRecords(2);
    const auto batched = runAll(inst);
    ClientPass::setBatchRecords(500);

    test::TestInstall single(GetParam());
    const QStringList singleCompanies = prepare(single);
    for (int i = 0; i < lines.size(); ++i)
        test::writeSalesFile(
            QDir(single.workFolder())
                .filePath(QStringLiteral("VENDAS000123_%1.txt").arg(i, 2, 10, QLatin1Char('0'))),
            {lines[i]});
    const auto oneByOne = runAll(single);

    EXPECT_EQ(batched, oneByOne);
    EXPECT_EQ(batched, std::pair(11, 22));
    const QList<QVariantList> backOffice = rowsOf(inst, "RETAGUARDA");
    EXPECT_EQ(backOffice.size(), 6);
    EXPECT_EQ(backOffice, rowsOf(single, "RETAGUARDA"));
    for (int k = 0; k < companies.size(); ++k) {
        EXPECT_EQ(rowsOf(inst, companies[k]).size(), 6) << k;
        EXPECT_EQ(rowsOf(inst, companies[k]), rowsOf(single, singleCompanies[k])) << k;
    }
    // The later record on top of the earlier: the company pair of the first
    // record of N00001 stays beside the person pair of the second.
    EXPECT_EQ(column("RETAGUARDA", "N00001", "CIDADE").toString().trimmed(), "Eldorado");
    EXPECT_EQ(column("RETAGUARDA", "N00001", "CPF").toString().trimmed(), "doc N00001 3");
    EXPECT_EQ(column("RETAGUARDA", "N00001", "CGC").toString().trimmed(), "doc N00001 10");
    EXPECT_EQ(column("RETAGUARDA", "E00001", "CPF").toString().trimmed(), "doc E00001 2");
    EXPECT_EQ(column("RETAGUARDA", "E00003", "CGC").toString(), "cgc");
    EXPECT_EQ(column(companies[1], "E00002", "TABELA"), "T9");
}

// Runs each TEST_P above once per backend. The name generator's result becomes part of the test
// name, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, ClientImportTest,
                         ::testing::Values(test::Backend::Sqlite, test::Backend::Postgres),
                         [](const auto& info) { return std::string(test::backendName(info.param)); });

}  // namespace
