// "Gerar Vendas" without its window: the files it picks, what it stages from
// them, and what an error leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/windowcursors.h"
#include "fixtures/import/salesfixture.h"
#include "import/importrun.h"
#include "posting/postingrun.h"
#include "support/files.h"
#include "support/smalldisk.h"
#include "support/testinstall.h"
#include "usecases/importsales.h"

using namespace rp;
using rp::test::Backend;
using rp::test::cli;
using rp::test::ite;
using rp::test::obs;
using rp::test::ped;
using rp::test::Rec;

namespace {

// The back office (client and payment-form tables, the company selector and
// the companies) in SQLite files or on a PostgreSQL server; the staging
// tables are a local SQLite folder either way.
class ImportRunTest : public ::testing::TestWithParam<Backend> {
protected:
    // Built afresh with the fixture for each test, on the backend that the test is running for.
    test::TestInstall inst{GetParam()};
    // Status messages in the order they arrive. They add up over the runs of one test, so a test
    // that looks at a later run by itself clears the list first.
    QStringList statuses;

    WindowCursors& t() { return inst.tabelas(); }
    QString work(const QString& name = {}) const { return QDir(inst.workFolder()).filePath(name); }
    void file(const QString& name, const QStringList& lines) { test::writeSalesFile(work(name), lines); }

    // Each run replaces what the one before staged, as an operator who
    // discards it would (the refusal has tests of its own). The window's
    // cursors are then read again and placed, as the window does after a run.
    bool run(const QString& code = QStringLiteral("000123")) {
        ImportRun r(inst.databases(), inst.workFolder(), [this](const QString& s) { statuses << s; });
        r.setDiscard(true);
        bool staged = false;
        try {
            staged = r.run(code);
        } catch (...) {
            usecase::reloadAfterImport(t());
            throw;
        }
        usecase::reloadAfterImport(t(), staged ? r.cursorPlaces() : ImportRun::CursorPlaces{});
        return staged;
    }
    // The error text of a run that must fail.
    QString failingRun() {
        try {
            run();
        } catch (const Error& e) {
            return e.text();
        }
        ADD_FAILURE() << "the run did not fail";
        return {};
    }
    // A company listed in the selector; its location (a folder or a URI).
    QString listCompany(const QString& description, const QString& dir) {
        const QString company = inst.addCompany(dir);
        inst.exec("SELETOR",
                  "INSERT INTO \"Dados\" (\"DESCRICAO\", \"DIRETORIO1\", \"RECEBE\") VALUES (?, ?, 'S')",
                  {description, company});
        return company;
    }

    // A trigger of the database's own that refuses to store one client, in either dialect.
    void refuseClient(const QString& db, const QString& code) {
        // The refusal comes from the database, so the import meets a genuine SQL error in the
        // middle of its work. The trigger fires on INSERT: a client already stored can still be
        // updated.
        Connection& c = inst.databases().connection(db);
        if (inst.postgres()) {
            // PostgreSQL needs the function to exist before the trigger that names it. RETURN NEW
            // lets other clients through; a BEFORE trigger returning NULL would drop their rows
            // without an error.
            c.exec(QStringLiteral("CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                  "BEGIN IF NEW.\"CODIGO\" = '%1' THEN RAISE EXCEPTION 'cliente recusado'; "
                                  "END IF; RETURN NEW; END $$")
                       .arg(code));
            c.exec(
                "CREATE TRIGGER recusa BEFORE INSERT ON \"Acadclie\" FOR EACH ROW EXECUTE FUNCTION recusa()");
        } else {
            // SQLite holds condition and action in the trigger itself; RAISE(ABORT) fails the
            // INSERT with the given text, the same one the PostgreSQL function raises.
            c.exec(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON Acadclie WHEN NEW.CODIGO = '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'cliente recusado'); END")
                       .arg(code));
        }
    }
    void acceptClients(const QString& db) {
        // PostgreSQL wants the table named when a trigger is dropped. The function stays behind
        // there, so refuseClient() can be used once on a database.
        inst.databases().connection(db).exec(inst.postgres() ? "DROP TRIGGER recusa ON \"Acadclie\""
                                                             : "DROP TRIGGER recusa");
    }

    QVariant staged(const QString& numero, const QString& column) {
        return inst.scalar(QStringLiteral("RECEBER"),
                           QStringLiteral("SELECT \"%1\" FROM Pedidos WHERE NUMERO = ?").arg(column),
                           {numero});
    }
    int count(const QString& db, const QString& table) {
        return inst.scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
    }
    // What the window shows once it has read the tables a run wrote again.
    WindowCursors& shown() {
        usecase::reloadAfterImport(t());
        return t();
    }
    QStringList stagedNumbers() {
        QStringList numbers;
        Cursor& p = shown().Pedidos;
        for (p.first(); !p.eof(); p.next()) numbers << p.text(QStringLiteral("NUMERO"));
        return numbers;
    }
    QStringList visibleItems(const QString& numero) {
        QStringList produtos;
        EXPECT_TRUE(shown().Pedidos.locate(QStringLiteral("NUMERO"), numero)) << numero.toStdString();
        Cursor& i = t().Itens;
        for (i.first(); !i.eof(); i.next()) produtos << i.text(QStringLiteral("PRODUTO")).trimmed();
        return produtos;
    }
    QStringList filesIn(const QString& dir) const {
        return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// The client and payment form are stored first because the header carries just their codes; CIDADE
// and NOMEFORMA are looked up while it is read.
TEST_P(ImportRunTest, OrderHeaderTakesEveryFieldFromItsPosition) {
    inst.exec(QStringLiteral("RETAGUARDA"),
              QStringLiteral("INSERT INTO \"Acadclie\" (\"CODIGO\", \"CIDADE\") VALUES (?, ?)"),
              {QStringLiteral("C00001"), QStringLiteral("Porto Alegre")});
    inst.exec(QStringLiteral("RETAGUARDA"),
              QStringLiteral("INSERT INTO \"Acadfpgt\" (\"CODIGO\", \"NOME\") VALUES (?, ?)"),
              {QStringLiteral("F00001"), QStringLiteral("Boleto 30 dias")});
    const QString name50 = QStringLiteral("Comércio de Alimentos São João Ltda - Filial 00001");
    // Guards the literal: a name of another length would no longer fill its 50 positions exactly,
    // and the cut to 40 characters expected below would prove less.
    ASSERT_EQ(name50.size(), 50);
    const QString full = ped(QStringLiteral("000001")).at(28, name50);
    ASSERT_EQ(full.size(), 303);
    // The same header cut after line position 220, with unknown client and payment form.
    const QString cut = ped(QStringLiteral("000002"), QStringLiteral("C99999"), QStringLiteral("F99999"))
                            .at(28, name50)
                            .cutAfter(220);
    file(QStringLiteral("VENDAS000123.txt"), {full, cut});

    ASSERT_TRUE(run());

    Cursor& p = t().Pedidos;
    ASSERT_TRUE(p.locate(QStringLiteral("NUMERO"), QStringLiteral("000001")));
    // The line holds 50 characters of client name and the staged field keeps the first 40. The
    // city has no padding here because the row inserted above has none. SEQ is 0 for the first
    // file.
    const QVector<std::pair<const char*, QString>> first = {
        {"DATA", QStringLiteral("15/12/2026")},
        {"HORA", QStringLiteral("09:30")},
        {"CLIENTE", QStringLiteral("C00001")},
        {"NOMECLIENTE", name50.left(40)},
        {"FORMAPAGO", QStringLiteral("F00001")},
        {"NOMEFORMA", QStringLiteral("Boleto 30 dias")},
        {"VLTOTAL", QStringLiteral("150,75")},
        {"CIDADE", QStringLiteral("Porto Alegre")},
        {"TIPOPAGTO", QStringLiteral("A prazo").leftJustified(40)},
        {"CIFFOB", QStringLiteral("C")},
        {"ORDEM", QStringLiteral("1")},
        {"EMPRESA", QStringLiteral("EMPRESA UM").leftJustified(40)},
        {"SEQ", QStringLiteral("0")},
    };
    for (const auto& [field, value] : first) EXPECT_EQ(p.text(QLatin1String(field)), value) << field;

    ASSERT_TRUE(p.locate(QStringLiteral("NUMERO"), QStringLiteral("000002")));
    // The payment text begins at line position 218, so a line ending at 220 leaves its first three
    // characters, "A p".
    EXPECT_EQ(p.text(QStringLiteral("TIPOPAGTO")), QStringLiteral("A p"));
    EXPECT_EQ(p.text(QStringLiteral("CIFFOB")), QString());
    EXPECT_EQ(p.text(QStringLiteral("EMPRESA")), QString());
    // A number whose position the line does not reach has no value, which is not the same as 0.
    // The texts beyond the cut, and the names looked up for unknown codes, are empty, and neither
    // is an error.
    EXPECT_TRUE(p.isNull(QStringLiteral("ORDEM")));
    EXPECT_EQ(p.text(QStringLiteral("NOMEFORMA")), QString());
    EXPECT_EQ(p.text(QStringLiteral("CIDADE")), QString());
    EXPECT_EQ(statuses, QStringList({QStringLiteral("VENDAS000123.txt - 000001"),
                                     QStringLiteral("VENDAS000123.txt - 000002")}));
}

TEST_P(ImportRunTest, ItemsAndRemarksTakeTheirFields) {
    // The three amounts stand side by side, ten characters each, from positions 93, 103 and 113.
    // Giving each its own value exposes a read that is off by one field.
    const QString item = ite(QStringLiteral("000001"), QStringLiteral("PROD-01"), QStringLiteral("2,5"))
                             .at(93, QStringLiteral("   1234,56"))
                             .at(103, QStringLiteral("       5,5"))
                             .at(113, QStringLiteral("      0,75"));
    ASSERT_EQ(item.size(), 167);
    const QString remarks = obs(QStringLiteral("000001"),
                                {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três"),
                                 QStringLiteral("quatro"), QStringLiteral("cinco"), QStringLiteral("seis")});
    ASSERT_EQ(remarks.size(), 249);
    // The second item ends at position 50, inside its description, so its amounts are missing
    // altogether.
    file(QStringLiteral("VENDAS000123.txt"),
         {ped(QStringLiteral("000001")), item,
          ite(QStringLiteral("000001"), QStringLiteral("P2")).cutAfter(50), remarks});
    ASSERT_TRUE(run());

    // Besides checking the items, this call puts Pedidos on order 000001; the locate() calls on
    // Itens below search among that order's items.
    EXPECT_EQ(visibleItems(QStringLiteral("000001")),
              QStringList({QStringLiteral("PROD-01"), QStringLiteral("P2")}));
    Cursor& i = t().Itens;
    // PRODUTO is stored padded to 20 characters, so the search text is padded as well.
    ASSERT_TRUE(i.locate(QStringLiteral("PRODUTO"), QStringLiteral("PROD-01").leftJustified(20)));
    // Amounts are compared as numbers: the decimal comma of "   1234,56" must have been converted
    // to give 1234.56.
    const QVector<std::pair<const char*, QVariant>> expected = {
        {"NUMERO", QStringLiteral("000001")},
        {"SEQ", 0.0},
        {"TRANSMISSAO", 7.0},
        {"DESCRICAO", QStringLiteral("Produto PROD-01").leftJustified(50)},
        {"QUANTIDADE", 2.5},
        {"VL_UNITARIO", 1234.56},
        {"PERC_DESC", 5.5},
        {"VL_DESC", 0.75},
        {"VL_BRUTO", 20.0},
        {"VL_TOTAL", 20.0},
        {"ESTOQUE", QStringLiteral("T1")},
        {"PRECO", QStringLiteral("T")},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(i.value(QLatin1String(field)), value) << field;
    // The short item: the description's present part, no value in the amounts.
    ASSERT_TRUE(i.locate(QStringLiteral("PRODUTO"), QStringLiteral("P2").leftJustified(20)));
    // The description starts at position 36, so 15 of its characters, 36 to 50, are in the line:
    // "Produto P2" and five blanks.
    EXPECT_EQ(i.text(QStringLiteral("DESCRICAO")), QStringLiteral("Produto P2").leftJustified(15));
    // An amount the line does not reach has no value, whereas one that is present but blank stops
    // the run, as ConversionFailuresNameTheTextTheFieldAndTheLine shows.
    EXPECT_TRUE(i.isNull(QStringLiteral("QUANTIDADE")));
    EXPECT_TRUE(i.isNull(QStringLiteral("VL_TOTAL")));
    EXPECT_EQ(i.text(QStringLiteral("ESTOQUE")), QString());

    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(staged(QStringLiteral("000001"), QStringLiteral("OBS%1").arg(n)).toString().trimmed(),
                  QStringList({"um", "dois", "três", "quatro", "cinco", "seis"})[n - 1]);
}

// Every column of every kind of record holds a letter unlike those of the
// columns near it, the unread stretches included, with a number or a date put
// over the columns that need one, each filling its field to the last column.
// A field read one column off, either way, then gives another text, another
// number or a conversion error. The positions and the widths the columns keep
// are the sales file's own, written out here rather than taken from the program.
TEST_P(ImportRunTest, EveryFieldOfEveryRecordKindIsReadFromItsOwnColumns) {
    const auto body = [](int length, const QVector<std::pair<int, QString>>& values) {
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        QString b;
        for (int i = 0; i < length; ++i) b += letters[i % letters.size()];
        for (const auto& [position, value] : values) b.replace(position - 1, value.size(), value);
        return b;
    };
    struct Text {
        const char* column;
        int position, length, width;  // width: what the column keeps
    };
    struct Kind {
        const char* type;
        QString body;
        const char *database, *table, *keyColumn;
        QString key;
        QVector<Text> texts;
        QVector<std::pair<const char*, QVariant>>
            values;  // numbers, dates, what the run adds; none: no value
    };
    const QString ped = body(300, {{7, "15/12/2026"}, {125, "7654321,09"}, {256, "98765"}});
    const QString ite = body(164, {{7, "123456"},
                                   {83, "1234,56789"},
                                   {93, "2345,67891"},
                                   {103, "3456,78912"},
                                   {113, "4567,89123"},
                                   {123, "5678,91234"},
                                   {133, "6789,12345"}});
    const QString numero = ped.left(6);
    // The header's client and payment form are known to the back office.
    inst.exec("RETAGUARDA",
              "INSERT INTO \"Acadclie\" (\"CODIGO\", \"CIDADE\") VALUES (?, 'Cidade do cliente')",
              {ped.mid(21, 6)});
    inst.exec("RETAGUARDA", "INSERT INTO \"Acadfpgt\" (\"CODIGO\", \"NOME\") VALUES (?, 'Forma do pedido')",
              {ped.mid(77, 6)});
    const QVector<Text> clientTexts = {
        {"CODIGO", 1, 6, 6},        {"NOME", 7, 50, 50},     {"FANTASIA", 57, 40, 30},
        {"ENDERECO", 97, 50, 40},   {"BAIRRO", 147, 30, 20}, {"CIDADE", 177, 40, 35},
        {"CEP", 217, 10, 9},        {"FONE", 227, 20, 30},   {"FAX", 247, 20, 30},
        {"CELULAR", 267, 20, 20},   {"EMAIL", 287, 40, 60},  {"CONTATO", 367, 40, 30},
        {"OBS_GERAL", 407, 40, 40}, {"UF", 447, 2, 2},
    };
    const QString company = body(449, {{449, "J"}});
    const QString person = body(449, {{1, "PESSOA"}});  // its flag is a letter other than J
    const QVector<Kind> kinds = {
        {"PED",
         ped,
         "RECEBER",
         "Pedidos",
         "NUMERO",
         numero,
         {{"NUMERO", 1, 6, 6},
          {"HORA", 17, 5, 8},
          {"CLIENTE", 22, 6, 6},
          {"NOMECLIENTE", 28, 50, 40},
          {"FORMAPAGO", 78, 6, 6},
          {"TIPOPAGTO", 215, 40, 40},
          {"CIFFOB", 255, 1, 10},
          {"EMPRESA", 261, 40, 40}},
         {{"DATA", "2026-12-15"},
          {"VLTOTAL", 7654321.09},
          {"ORDEM", 98765.0},
          {"SEQ", 0.0},
          {"NOMEFORMA", "Forma do pedido"},
          {"CIDADE", "Cidade do cliente"}}},
        {"ITE",
         ite,
         "RECEBER",
         "Itens",
         "NUMERO",
         numero,
         {{"NUMERO", 1, 6, 6},
          {"PRODUTO", 13, 20, 20},
          {"DESCRICAO", 33, 50, 50},
          {"ESTOQUE", 163, 2, 20},
          {"PRECO", 163, 2, 1}},
         {{"TRANSMISSAO", 123456.0},
          {"QUANTIDADE", 1234.56789},
          {"VL_UNITARIO", 2345.67891},
          {"PERC_DESC", 3456.78912},
          {"VL_DESC", 4567.89123},
          {"VL_BRUTO", 5678.91234},
          {"VL_TOTAL", 6789.12345},
          {"SEQ", 0.0}}},
        {"OBS",
         body(246, {}),
         "RECEBER",
         "Pedidos",
         "NUMERO",
         numero,
         {{"OBS1", 7, 40, 40},
          {"OBS2", 47, 40, 40},
          {"OBS3", 87, 40, 40},
          {"OBS4", 127, 40, 40},
          {"OBS5", 167, 40, 40},
          {"OBS6", 207, 40, 40}},
         {}},
        {"CLI",
         company,
         "RETAGUARDA",
         "Acadclie",
         "CODIGO",
         company.left(6),
         clientTexts + QVector<Text>{{"CGC", 327, 20, 18}, {"INSCRICAO", 347, 20, 15}},
         {{"CPF", QVariant()}, {"CI", QVariant()}}},
        {"CLI",
         person,
         "RETAGUARDA",
         "Acadclie",
         "CODIGO",
         person.left(6),
         clientTexts + QVector<Text>{{"CPF", 327, 20, 14}, {"CI", 347, 20, 10}},
         {{"CGC", QVariant()}, {"INSCRICAO", QVariant()}}},
    };
    QStringList lines;
    for (const Kind& k : kinds) lines << QString::fromLatin1(k.type) + k.body;
    file("VENDAS000123.txt", lines);
    ASSERT_TRUE(run());

    for (const Kind& k : kinds) {
        SCOPED_TRACE(std::string(k.type) + " " + k.key.toStdString());
        const auto stored = [&](const char* column) {
            return inst.scalar(
                k.database,
                QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?")
                    .arg(QLatin1String(column), QLatin1String(k.table), QLatin1String(k.keyColumn)),
                {k.key});
        };
        for (const Text& f : k.texts)
            EXPECT_EQ(stored(f.column).toString(), k.body.mid(f.position - 1, f.length).left(f.width))
                << f.column;
        for (const auto& [column, value] : k.values) {
            const QVariant got = stored(column);
            if (value.isNull())
                EXPECT_TRUE(got.isNull()) << column << ": " << got.toString().toStdString();
            else if (value.typeId() == QMetaType::Double)
                EXPECT_EQ(got.toDouble(), value.toDouble()) << column;
            else
                EXPECT_EQ(got.toString(), value.toString()) << column;
        }
    }
}

TEST_P(ImportRunTest, SalesFilesAreWindows1252) {
    // Written by a device: Windows-1252, CR LF, accents and the curly quotes
    // and euro sign of 0x80-0x9F.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(RP_TEST_DATA "/import/VENDAS000123.txt"), work("VENDAS000123.txt")));
    ASSERT_TRUE(run());
    // The padding is counted in characters after decoding: the accents, curly quotes and euro sign
    // take one position each.
    EXPECT_EQ(staged(QStringLiteral("000777"), QStringLiteral("NOMECLIENTE")).toString(),
              QStringLiteral("Padaria Conceição “Pão Quente” €").leftJustified(40));
    EXPECT_EQ(staged(QStringLiteral("000777"), QStringLiteral("OBS1")).toString().trimmed(),
              QStringLiteral("Entregar após às 14h – não tocar"));
    // Puts Pedidos on the order first; the description check that follows depends on it.
    EXPECT_EQ(visibleItems(QStringLiteral("000777")), QStringList({QStringLiteral("AÇÚCAR-5")}));
    // The walk inside visibleItems() ended on the order's single item, so the cursor still gives
    // that row's text.
    EXPECT_EQ(t().Itens.text(QStringLiteral("DESCRICAO")).trimmed(), QStringLiteral("Açúcar cristal 5 kg"));
    EXPECT_EQ(inst.scalar(QStringLiteral("RETAGUARDA"),
                          QStringLiteral("SELECT \"CIDADE\" FROM \"Acadclie\" WHERE \"CODIGO\" = '000888'"))
                  .toString()
                  .trimmed(),
              QStringLiteral("São Leopoldo"));
}

// The 32 bytes from 0x80 to 0x9F, where Windows-1252 differs from Latin-1, in
// text fields of an order, an item and a client registration: what is stored
// is the code page's characters (the five it leaves undefined keep their own
// value), written out here as the code page has them.
TEST_P(ImportRunTest, TheBytesWhereTheCodePageDiffersFromLatin1AreItsCharacters) {
    QByteArray high;
    for (int b = 0x80; b <= 0x9F; ++b) high.append(char(b));
    const QString expected = QString::fromUtf16(
        u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
        u"\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178");
    ASSERT_EQ(expected.size(), 32);
    // Each record written as plain ASCII, then the bytes put over a text field (body position).
    const auto withHighBytes = [&](const QString& record, int position) {
        QByteArray line = Windows1252::encode(record);
        line.replace(position - 1 + 3, high.size(), high);
        return line;
    };
    const QString filler(50, QLatin1Char('x'));
    QFile f(work("VENDAS000123.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(withHighBytes(ped("000001").at(28, filler), 28) + "\r\n");
    f.write(withHighBytes(ite("000001", "P1").at(33, filler), 33) + "\r\n");
    f.write(withHighBytes(obs("000001", {filler.left(40)}), 7) + "\r\n");
    f.write(withHighBytes(cli("C00777", "Canoas").at(7, filler), 7) + "\r\n");
    f.close();

    ImportRun r(inst.databases(), inst.workFolder(), {});
    ASSERT_TRUE(r.run("000123"));
    EXPECT_FALSE(r.journalLines().value(0).endsWith("; lido como UTF-8"));
    EXPECT_EQ(staged("000001", "NOMECLIENTE").toString(), expected + filler.left(8));
    EXPECT_EQ(staged("000001", "OBS1").toString(), expected + filler.left(8));
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT DESCRICAO FROM Itens WHERE NUMERO = '000001'").toString(),
              expected + filler.left(18));
    EXPECT_EQ(
        inst.scalar("RETAGUARDA", "SELECT \"NOME\" FROM \"Acadclie\" WHERE \"CODIGO\" = 'C00777'").toString(),
        expected + filler.left(18));
}

TEST_P(ImportRunTest, AUtf8SalesFileKeepsEveryFieldInItsColumn) {
    // Written by a device that ignores the code page: the accents are two
    // bytes each, and read byte by byte they would push every later field
    // of their line out of place, in the back office and in every company.
    const QString company = listCompany("Um", "empresas/e1");
    const QString cidade = QStringLiteral("Ribeirão Preto – São José");
    const QString client =
        cli("C00900", cidade).at(7, QStringLiteral("Açougue João & Irmãos").leftJustified(50));
    const QString order = ped("000001").at(28, QStringLiteral("Açougue João “Ltda”").leftJustified(50));
    QFile f(work("VENDAS000123.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString(client + "\r\n" + order + "\r\n").toUtf8());
    f.close();

    ImportRun r(inst.databases(), inst.workFolder(), {});
    ASSERT_TRUE(r.run("000123"));
    // The run journal says how the file was read.
    EXPECT_TRUE(r.journalLines().value(0).endsWith("; lido como UTF-8"))
        << r.journalLines().value(0).toStdString();

    EXPECT_EQ(staged("000001", "NOMECLIENTE").toString(),
              QStringLiteral("Açougue João “Ltda”").leftJustified(40));
    EXPECT_EQ(staged("000001", "EMPRESA").toString(), QStringLiteral("EMPRESA UM").leftJustified(40));
    const QVector<std::pair<const char*, QString>> expected = {
        {"NOME", QStringLiteral("Açougue João & Irmãos").leftJustified(50)},
        {"CIDADE", cidade.leftJustified(35)},
        {"CGC", QStringLiteral("12.345.678/0001-90")},
        {"INSCRICAO", QStringLiteral("123/4567890").leftJustified(15)},
        {"UF", QStringLiteral("RS")},
    };
    for (const QString& db : {QStringLiteral("RETAGUARDA"), company})
        for (const auto& [column, value] : expected)
            EXPECT_EQ(
                inst.scalar(db, QStringLiteral("SELECT \"%1\" FROM \"Acadclie\" WHERE \"CODIGO\" = 'C00900'")
                                    .arg(QLatin1String(column)))
                    .toString(),
                value)
                << db.toStdString() << " " << column;
}

// A company that refuses one client's copy (its own trigger here) keeps the
// import going: the client is in the back office and in the companies
// before it, and the next clients reach every company again.
TEST_P(ImportRunTest, ACompanyRefusingOneClientTakesTheNextOnes) {
    const QString first = listCompany("Um", "empresas/e1");
    const QString refusing = listCompany("Dois", "empresas/e2");
    // The refusing company is the last one listed, so the companies before it have already
    // received the client when the error comes.
    refuseClient(refusing, "C00002");
    // The refused client stands between two accepted ones, and an order follows them, to show that
    // the run carries on with clients and orders alike.
    file("VENDAS000123.txt", {cli("C00001", "Canoas"), cli("C00002", "Esteio"), cli("C00003", "Gravataí"),
                              ped("000001", "C00003")});
    ASSERT_TRUE(run());

    EXPECT_EQ(stagedNumbers(), QStringList({"000001"}));
    // Returns which of the three clients have a city stored in the given database, in a fixed
    // order, so each database is checked by one comparison.
    const auto clients = [&](const QString& db) {
        QStringList codes;
        for (const char* code : {"C00001", "C00002", "C00003"})
            if (!inst.scalar(db, "SELECT \"CIDADE\" FROM \"Acadclie\" WHERE \"CODIGO\" = ?", {code}).isNull())
                codes << code;
        return codes;
    };
    EXPECT_EQ(clients("RETAGUARDA"), QStringList({"C00001", "C00002", "C00003"}));
    EXPECT_EQ(clients(first), QStringList({"C00001", "C00002", "C00003"}));
    EXPECT_EQ(clients(refusing), QStringList({"C00001", "C00003"}));
}

TEST_P(ImportRunTest, ConversionFailuresNameTheTextTheFieldAndTheLine) {
    struct Case {
        const char* name;
        QString line;  // the third line of the file
        QString message;
    };
    const QString where = QStringLiteral("\nArquivo VENDAS000123.txt, linha 3");
    const QVector<Case> cases = {
        {"period as decimal point", ite("000001", "P1", "2.5"),
         "'       2.5' não é um valor de ponto flutuante válido para o campo 'QUANTIDADE'" + where},
        {"blanks only", ite("000001", "P1", "          "),
         "'          ' não é um valor de ponto flutuante válido para o campo 'QUANTIDADE'" + where},
        {"letters in a total", ped("000002").at(125, "   12,3a  "),
         "'   12,3a  ' não é um valor de ponto flutuante válido para o campo 'VLTOTAL'" + where},
        {"impossible date", ped("000002", "C00001", "F00001", "2", "31/02/2026"),
         "'31/02/2026' is not a valid date" + where},
        {"blank date", ped("000002", "C00001", "F00001", "2", "          "),
         "'          ' is not a valid date" + where},
    };
    for (const Case& c : cases) {
        test::TestInstall fresh(GetParam());
        test::writeSalesFile(QDir(fresh.workFolder()).filePath("VENDAS000123.txt"),
                             {ped("000001"), Rec("XXX").at(1, "ignored"), c.line});
        ImportRun r(fresh.databases(), fresh.workFolder(), {});
        try {
            r.run("000123");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.text(), c.message) << c.name;
        }
        EXPECT_EQ(fresh.tabelas().Pedidos.recordCount(), 0) << c.name;
        EXPECT_TRUE(QFileInfo::exists(QDir(fresh.workFolder()).filePath("VENDAS000123.txt"))) << c.name;
    }
}

// An order's last remarks record in its file wins whole, wherever the
// records stand in the file, as the order is stored with them.
TEST_P(ImportRunTest, TheLastRemarksOfAnOrderInItsFileWinWhole) {
    file("Vendas000123.txt",
         {obs("000200", {"antes do pedido", "segunda"}), ped("000200"), ite("000200", "A1"),
          obs("000201", {"so uma"}), ped("000201"), ite("000201", "A2"), obs("000200", {"ultima"})});
    ASSERT_TRUE(run());
    EXPECT_EQ(staged("000200", "OBS1").toString().trimmed(), "ultima");
    EXPECT_EQ(staged("000200", "OBS2").toString(), "");
    EXPECT_EQ(staged("000201", "OBS1").toString().trimmed(), "so uma");
}

// Order 000123 has three headers, two in the first file and one in the second. The first one
// stays; remarks follow the opposite rule, and the last ones read win.
TEST_P(ImportRunTest, FirstHeaderWinsAcrossFilesAndWithinOne) {
    file("Vendas000123a.txt",
         {ped("000123", "C00001", "F00001", "10").at(28, QString("Primeiro").leftJustified(50)),
          ped("000124", "C00001", "F00001", "9"), ped("000123").at(28, QString("Repetido").leftJustified(50)),
          ite("000123", "A1"), ite("000124", "A2"), ite("000999", "ORFAO"),
          obs("000123", {"de a 1", "de a 2"})});
    file("VENDAS000123B.txt",
         {ped("000123").at(28, QString("Segundo arquivo").leftJustified(50)), ite("000123", "B1"),
          obs("000123", {"de b 1"}), obs("000555", {"sem pedido"})});
    ASSERT_TRUE(run());

    // Four headers give four messages, including the two that were not stored: a status says that
    // a header was read, not that it was kept.
    EXPECT_EQ(statuses, QStringList({"Vendas000123a.txt - 000123", "Vendas000123a.txt - 000124",
                                     "Vendas000123a.txt - 000123", "VENDAS000123B.txt - 000123"}));
    // ORDEM is compared as a number; as text "10" would come before "9".
    EXPECT_EQ(stagedNumbers(), QStringList({"000124", "000123"}));  // ORDEM 9 before 10
    EXPECT_EQ(staged("000123", "NOMECLIENTE").toString().trimmed(), "Primeiro");
    // The order keeps the SEQ of the file its kept header came from, 0, although the second file,
    // with SEQ 1, names it too.
    EXPECT_EQ(staged("000123", "SEQ").toDouble(), 0.0);
    // Remarks of the second file replace the first file's, all six of them.
    EXPECT_EQ(staged("000123", "OBS1").toString().trimmed(), "de b 1");
    // The second file gives one remark, and its empty second remark replaces "de a 2" instead of
    // leaving it.
    EXPECT_EQ(staged("000123", "OBS2").toString(), "");
    // Every item is stored; only those of a staged order and its file are shown.
    EXPECT_EQ(count("RECEBER", "Itens"), 4);
    // LIKE with a trailing % because PRODUTO is stored padded. B1 has SEQ 1 while its order has
    // SEQ 0, so the next check finds A1 alone.
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT SEQ FROM Itens WHERE PRODUTO LIKE 'B1%'").toDouble(), 1.0);
    EXPECT_EQ(visibleItems("000123"), QStringList({"A1"}));
    EXPECT_EQ(visibleItems("000124"), QStringList({"A2"}));
}

// In the first file the order comes before its client, so the lookup finds nothing and the city
// stays empty; it is not filled in later. By the second file the client is stored, and the city
// arrives with the padding the import gave it.
TEST_P(ImportRunTest, ClientCityComesFromTheClientTableAsItStandsWhenTheOrderIsRead) {
    file("VENDAS000123a.txt", {ped("000001", "C00077"), cli("C00077", "Canoas")});
    file("VENDAS000123b.txt", {ped("000002", "C00077")});
    ASSERT_TRUE(run());
    EXPECT_EQ(staged("000001", "CIDADE").toString(), "");
    EXPECT_EQ(staged("000002", "CIDADE").toString(), QStringLiteral("Canoas").leftJustified(35));
}

TEST_P(ImportRunTest, SelectsTheRepsOrdinaryFilesWithoutRegardToCase) {
    for (const char* name : {"VENDAS000123B.txt", "Vendas000123a.TXT", "VENDAS000123.txt",
                             ".VENDAS000123h.txt", "VENDAS000124.txt", "VENDAS000123.csv",
                             "xVENDAS000123.txt", "VENDAS000123.txt.bak", "VENDAS00012.txt"})
        file(name, {});
    ASSERT_TRUE(QDir(work()).mkdir("VENDAS000123dir.txt"));
    ImportRun r(inst.databases(), inst.workFolder(), {});
    EXPECT_EQ(r.selectFiles("000123"),
              QStringList({"VENDAS000123.txt", "Vendas000123a.TXT", "VENDAS000123B.txt"}));
    // A code is matched as the characters it is, never as a pattern.
    EXPECT_EQ(r.selectFiles("0001*"), QStringList());
    EXPECT_EQ(r.selectFiles("00012?"), QStringList());
}

TEST_P(ImportRunTest, OnlyRegularFilesAreSalesFilesLinksFollowed) {
    // Outside the work folder: what the links point at.
    const QTemporaryDir elsewhere;
    const QString pipe = QDir(elsewhere.path()).filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString real = QDir(elsewhere.path()).filePath("real.txt");
    test::writeSalesFile(real, {ped("000002")});

    file("VENDAS000123.txt", {ped("000001")});
    ASSERT_TRUE(QFile::link(real, work("VENDAS000123b.txt")));
    ASSERT_TRUE(QFile::link("/dev/zero", work("VENDAS000123x.txt")));
    ASSERT_TRUE(QFile::link(pipe, work("VENDAS000123y.txt")));
    ASSERT_TRUE(QFile::link(QDir(elsewhere.path()).filePath("gone"), work("VENDAS000123z.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(work("VENDAS000123p.txt")).constData(), 0600), 0);

    // Checked before the run: with a device or a pipe selected it would never end.
    ImportRun r(inst.databases(), inst.workFolder(), {});
    ASSERT_EQ(r.selectFiles("000123"), QStringList({"VENDAS000123.txt", "VENDAS000123b.txt"}));

    ASSERT_TRUE(run());
    EXPECT_EQ(statuses, QStringList({"Ignorado (não é um arquivo comum): VENDAS000123p.txt",
                                     "Ignorado (não é um arquivo comum): VENDAS000123x.txt",
                                     "Ignorado (não é um arquivo comum): VENDAS000123y.txt",
                                     "Ignorado (não é um arquivo comum): VENDAS000123z.txt",
                                     "VENDAS000123.txt - 000001", "VENDAS000123b.txt - 000002"}));
    EXPECT_EQ(stagedNumbers(), QStringList({"000001", "000002"}));
    // What was skipped stays where it is.
    for (const char* name : {"VENDAS000123p.txt", "VENDAS000123x.txt", "VENDAS000123y.txt"})
        EXPECT_TRUE(QFileInfo::exists(work(name))) << name;
}

// File a has SEQ 0 with ORDEM 5, and file B has SEQ 1 with ORDEM 1. Order 000001 still comes
// first, so the staged orders sort by SEQ before ORDEM.
TEST_P(ImportRunTest, FileOrderGivesSeqAndImportedFilesAreKept) {
    file("VENDAS000123B.txt", {ped("000002", "C00001", "F00001", "1")});
    file("Vendas000123a.TXT", {ped("000001", "C00001", "F00001", "5")});
    file("VENDAS000123C.txt", {});  // empty: nothing staged, still imported
    QDir(work()).mkpath("importados");
    // A file put away earlier under the same name: the new one must make way for it, not replace
    // it.
    QFile old(work("importados/VENDAS000123B.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier file");
    old.close();

    ASSERT_TRUE(run());

    EXPECT_EQ(stagedNumbers(), QStringList({"000001", "000002"}));
    EXPECT_EQ(staged("000001", "SEQ").toDouble(), 0.0);
    EXPECT_EQ(staged("000002", "SEQ").toDouble(), 1.0);
    EXPECT_EQ(filesIn(work()), QStringList());
    // The newcomer gets "_1" before its extension. Capitals sort before small letters in this
    // listing, so "Vendas000123a.TXT" comes last although it was the first file imported.
    EXPECT_EQ(filesIn(work("importados")), QStringList({"VENDAS000123B.txt", "VENDAS000123B_1.txt",
                                                        "VENDAS000123C.txt", "Vendas000123a.TXT"}));
    QFile kept(work("importados/VENDAS000123B.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("an earlier file"));
    // Importa keeps the last file's lines (none) behind the client filter.
    EXPECT_TRUE(t().Importa.filtered());
    EXPECT_EQ(t().Importa.filter(), "TIPO='CLI'");

    // Nothing left to import: the staged orders stay.
    statuses.clear();
    // A run that finds no files returns false and must not clear the staging on its way.
    EXPECT_FALSE(run());
    EXPECT_EQ(statuses, QStringList({QStringLiteral("Arquivos do Vendedor Não Encontrados")}));
    EXPECT_EQ(stagedNumbers(), QStringList({"000001", "000002"}));
}

// A run cut off after its commit, with a file not yet put away: the next run
// puts it away instead of importing it again over the staged orders; a marker
// of a run that never committed changes nothing.
TEST_P(ImportRunTest, ARunCutOffAfterItsCommitIsFinishedByTheNextRun) {
    file("VENDAS000123a.txt", {ped("000001")});
    file("VENDAS000123b.txt", {ped("000002")});
    ASSERT_TRUE(run());
    // RP_LOTE holds the identifier of the committed batch. The next run compares a marker's "lote"
    // with it to learn whether the interrupted run had committed.
    const QString batch = inst.scalar("RECEBER", "SELECT LOTE FROM RP_LOTE").toString();
    ASSERT_FALSE(batch.isEmpty());
    // Moving b back recreates the state after a cut: its orders are committed but its file still
    // lies in the work folder.
    ASSERT_TRUE(QFile::rename(work("importados/VENDAS000123b.txt"), work("VENDAS000123b.txt")));
    // Writes the marker as an interrupted run would leave it, listing b as still to be put away.
    // The file is closed when m goes out of scope, before the next run looks for it.
    auto marker = [&](const QString& lote) {
        QFile m(work(ImportRun::kMarkerName));
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(QStringLiteral(
                    "{\"lote\":\"%1\",\"arquivos\":[{\"caminho\":\"%2\",\"nome\":\"VENDAS000123b.txt\","
                    "\"origem\":0}]}")
                    .arg(lote, work("VENDAS000123b.txt"))
                    .toUtf8());
    };
    marker(batch);
    // With the matching batch, b is put away before files are selected, so none is left and the
    // run returns false.
    EXPECT_FALSE(run());  // nothing left to import once b is put away
    // Had b been imported again, its run would have replaced the staging and left 000002 alone.
    EXPECT_EQ(stagedNumbers(), QStringList({"000001", "000002"}));
    EXPECT_EQ(filesIn(work("importados")), QStringList({"VENDAS000123a.txt", "VENDAS000123b.txt"}));
    EXPECT_FALSE(QFile::exists(work(ImportRun::kMarkerName)));

    file("VENDAS000123c.txt", {ped("000003")});
    // This batch was not the committed one, so the marker is dropped and the run imports c as
    // usual, replacing the earlier orders.
    marker("another-run");
    ASSERT_TRUE(run());
    EXPECT_EQ(stagedNumbers(), QStringList({"000003"}));
    EXPECT_FALSE(QFile::exists(work(ImportRun::kMarkerName)));
}

// A file that cannot be put away stays where it is; the run succeeds and says so.
TEST_P(ImportRunTest, AFileThatCannotBePutAwayIsAWarning) {
    file("VENDAS000123.txt", {ped("000001")});
    QFile blocker(work("importados"));  // a plain file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ImportRun r(inst.databases(), inst.workFolder(), [this](const QString& s) { statuses << s; });
    ASSERT_TRUE(r.run("000123"));
    EXPECT_EQ(stagedNumbers(), QStringList({"000001"}));
    EXPECT_TRUE(QFile::exists(work("VENDAS000123.txt")));
    const QString warning = "Aviso: VENDAS000123.txt não pôde ser movido para " + work("importados") +
                            " e continua em " + inst.workFolder();
    EXPECT_EQ(statuses.last(), warning);
    ASSERT_EQ(r.files().size(), 1);
    EXPECT_EQ(r.files()[0].warning, warning);
    EXPECT_TRUE(r.journalLines().value(0).endsWith(warning)) << r.journalLines().value(0).toStdString();
}

// A last line without its line break is what a file cut short on its way
// looks like: the run imports what is there and says it, on a line of its own
// and in the journal. A file that ends with its line break, CR LF or LF, is whole.
TEST_P(ImportRunTest, ALastLineWithoutLineBreakIsAWarning) {
    const struct {
        const char* what;
        int cut;  // bytes taken off the end of a file written with CR LF
        bool warned;
    } cases[] = {{"crlf", 0, false}, {"lf", 1, false}, {"cut", 2, true}, {"cut_in_the_line", 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        statuses.clear();
        file("VENDAS000123.txt", {ped("000001"), ped("000002")});
        QFile f(work("VENDAS000123.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        if (c.cut == 1)
            bytes.remove(bytes.size() - 2, 1);
        else
            bytes.chop(c.cut);
        ASSERT_TRUE(f.resize(0));
        f.seek(0);
        f.write(bytes);
        f.close();
        ImportRun r(inst.databases(), inst.workFolder(), [this](const QString& s) { statuses << s; });
        r.setDiscard(true);
        ASSERT_TRUE(r.run("000123"));
        const QString warning = QStringLiteral(
            "Aviso: a última linha de VENDAS000123.txt (linha 2) não termina com quebra de linha: o arquivo "
            "pode ter chegado cortado; confira com o vendedor se todos os pedidos vieram");
        EXPECT_EQ(statuses.contains(warning), c.warned) << statuses.join('|').toStdString();
        EXPECT_EQ(r.journalLines().contains(warning), c.warned) << r.journalLines().join('|').toStdString();
        EXPECT_EQ(stagedNumbers(), QStringList({"000001", "000002"}));
        QFile::remove(work("importados/VENDAS000123.txt"));
    }
}

TEST_P(ImportRunTest, AnErrorLeavesTheFilesAndThePreviousStaging) {
    file("VENDAS000123.txt", {ped("000900"), ite("000900", "ANTIGO")});
    ASSERT_TRUE(run());
    ASSERT_EQ(stagedNumbers(), QStringList({"000900"}));

    file("VENDAS000123a.txt", {ped("000001"), ite("000001", "P1"), cli("C00050", "Esteio")});
    file("VENDAS000123b.txt", {ped("000002"), ped("000003", "C00001", "F00001", "2", "99/99/2026")});
    EXPECT_EQ(failingRun(), "'99/99/2026' is not a valid date\nArquivo VENDAS000123b.txt, linha 2");

    EXPECT_EQ(filesIn(work()), QStringList({"VENDAS000123a.txt", "VENDAS000123b.txt"}));
    EXPECT_EQ(filesIn(work("importados")), QStringList({"VENDAS000123.txt"}));
    EXPECT_EQ(stagedNumbers(), QStringList({"000900"}));
    EXPECT_EQ(visibleItems("000900"), QStringList({"ANTIGO"}));
    EXPECT_EQ(count("RECEBER", "Pedidos"), 1);
    EXPECT_EQ(count("RECEBER", "Itens"), 1);
    EXPECT_EQ(t().Pedidos.state(), Cursor::State::Browse);
    // The client registration of the failed run is undone with it.
    EXPECT_EQ(count("RETAGUARDA", "Acadclie"), 0);

    file("VENDAS000123b.txt", {ped("000002"), ped("000003")});
    ASSERT_TRUE(run());
    EXPECT_EQ(stagedNumbers(), QStringList({"000001", "000002", "000003"}));
    EXPECT_EQ(count("RETAGUARDA", "Acadclie"), 1);
    EXPECT_EQ(filesIn(work()), QStringList());
}

// A run that fails at its very end, once every file has been read and every
// row written, is undone like any other: the files stay in the work folder as
// they were, nothing is in importados/, and the staging of the run before stays.
class ImportRunEndTest : public ImportRunTest {
protected:
    // Stages the files a run is then to fail on, over an earlier run's orders.
    void prepare(WindowCursors& tabelas) {
        file("VENDAS000123.txt", {ped("000900"), ite("000900", "ANTIGO")});
        ASSERT_TRUE(ImportRun(tabelas.databases(), inst.workFolder(), {}).run("000123"));
        file("VENDAS000123a.txt", {ped("000001"), ite("000001", "P1"), obs("000001", {"um"})});
        file("VENDAS000123b.txt", {ped("000002"), ite("000002", "P2"), cli("C00050", "Esteio")});
        for (const QString& name : filesIn(work())) before_.insert(name, test::readFile(work(name)));
        stagedBefore_ = staging(tabelas.Pedidos.connection());
    }
    // The run with its failure injected; its error text.
    QString failingRun(WindowCursors& tabelas, ProgressFn progress = {}) {
        ImportRun r(tabelas.databases(), inst.workFolder(), {});
        r.setDiscard(true);
        r.setProgress(std::move(progress));
        try {
            r.run("000123");
        } catch (const Error& e) {
            return e.text();
        }
        ADD_FAILURE() << "the run did not fail";
        return {};
    }
    void expectAsBefore(WindowCursors& tabelas) {
        QMap<QString, QByteArray> now;
        for (const QString& name : test::fileNames(work())) now.insert(name, test::readFile(work(name)));
        EXPECT_EQ(now, before_);  // the hidden marker of the run is gone as well
        EXPECT_EQ(filesIn(work("importados")), QStringList({"VENDAS000123.txt"}));
        EXPECT_EQ(staging(tabelas.Pedidos.connection()), stagedBefore_);
        EXPECT_EQ(tabelas.Pedidos.recordCount(), 1);
        EXPECT_EQ(tabelas.Itens.recordCount(), 1);
    }
    // The failure gone, the same files go in and are put away.
    void expectTheNextRunTakesThem(WindowCursors& tabelas) {
        ImportRun again(tabelas.databases(), inst.workFolder(), {});
        again.setDiscard(true);  // the earlier run's order, never posted
        ASSERT_TRUE(again.run("000123"));
        EXPECT_EQ(filesIn(work()), QStringList());
        EXPECT_EQ(filesIn(work("importados")),
                  QStringList({"VENDAS000123.txt", "VENDAS000123a.txt", "VENDAS000123b.txt"}));
        EXPECT_EQ(staging(tabelas.Pedidos.connection()).value(0), "000001 000002");
    }

private:
    // The staged orders, items and owner, each as one text.
    static QStringList staging(Connection& c) {
        QStringList out;
        for (const char* sql :
             {"SELECT group_concat(NUMERO, ' ') FROM (SELECT NUMERO FROM Pedidos ORDER BY NUMERO)",
              "SELECT group_concat(NUMERO || '/' || PRODUTO, ' ') FROM Itens",
              "SELECT group_concat(VENDEDOR || '/' || LOTE, ' ') FROM RP_LOTE"}) {
            Statement s(c, QString::fromLatin1(sql));
            out << (s.step() ? s.column(0).toString() : QString());
        }
        return out;
    }
    QMap<QString, QByteArray> before_;
    QStringList stagedBefore_;
};

// The staging database refuses the commit itself: a constraint it checks only
// then, broken by a row the run wrote while reading its first file.
TEST_P(ImportRunEndTest, ACommitRefusedLeavesTheFilesAndTheStaging) {
    ASSERT_NO_FATAL_FAILURE(prepare(t()));
    Connection& staging = t().Pedidos.connection();
    staging.exec("PRAGMA foreign_keys = ON");
    staging.exec("CREATE TABLE conferido (NUMERO TEXT PRIMARY KEY)");
    staging.exec(
        "CREATE TABLE a_conferir (NUMERO TEXT REFERENCES conferido (NUMERO) DEFERRABLE INITIALLY DEFERRED)");
    staging.exec(
        "CREATE TRIGGER confere AFTER INSERT ON Pedidos BEGIN INSERT INTO a_conferir VALUES (NEW.NUMERO); "
        "END");

    const QString failure = failingRun(t());
    EXPECT_TRUE(failure.contains("FOREIGN KEY")) << failure.toStdString();
    expectAsBefore(t());

    staging.exec("DROP TRIGGER confere");
    expectTheNextRunTakesThem(t());
}

// The disk of the staging database fills up once the last file is read: the
// rows wait in memory until the commit, which finds no room for them.
TEST_P(ImportRunEndTest, AFullDiskAtTheEndLeavesTheFilesAndTheStaging) {
    test::SmallDisk disk(2048);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    // The staging database moved onto the small disk, the rest where it was.
    const QString receber = disk.filePath("receber");
    ASSERT_TRUE(QDir().mkpath(receber));
    ASSERT_TRUE(QFile::copy(inst.path(inst.locations().value("RECEBER") + "/banco.sqlite"),
                            receber + "/banco.sqlite"));
    QMap<QString, QString> locations = inst.locations();
    locations.insert("RECEBER", receber);
    DatabaseRegistry databases(locations, inst.folder());
    WindowCursors tabelas(databases);
    tabelas.openAtStart();
    ASSERT_NO_FATAL_FAILURE(prepare(tabelas));

    bool filled = false;
    const QString failure = failingRun(tabelas, [&](const Progress& p) {
        if (p.step == "Lendo VENDAS000123b.txt" && p.done == p.total && !filled) {
            disk.fill();
            filled = true;
        }
    });
    EXPECT_TRUE(filled);
    EXPECT_TRUE(failure.contains(receber)) << failure.toStdString();
    QFile::remove(disk.filePath(".enche"));
    expectAsBefore(tabelas);
    expectTheNextRunTakesThem(tabelas);
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportRunEndTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return std::string(test::backendName(info.param)); });

// The back office refusing a client fails the run: the staged orders, the
// files and the clients stay as they were (the one stored before it is
// undone too), and the same files go in once the refusal is gone.
TEST_P(ImportRunTest, AClientTheBackOfficeRefusesFailsTheRun) {
    file("VENDAS000123.txt", {ped("000900")});
    ASSERT_TRUE(run());
    refuseClient("RETAGUARDA", "C00002");
    file("VENDAS000123a.txt", {ped("000001"), cli("C00001", "Canoas"), cli("C00002", "Esteio")});

    const QString failure = failingRun();
    EXPECT_TRUE(failure.contains("cliente recusado")) << failure.toStdString();
    EXPECT_EQ(stagedNumbers(), QStringList({"000900"}));
    EXPECT_EQ(filesIn(work()), QStringList({"VENDAS000123a.txt"}));
    EXPECT_EQ(count("RETAGUARDA", "Acadclie"), 0);
    EXPECT_EQ(t().Clientes.recordCount(), 0);

    acceptClients("RETAGUARDA");
    ASSERT_TRUE(run());
    EXPECT_EQ(stagedNumbers(), QStringList({"000001"}));
    EXPECT_EQ(count("RETAGUARDA", "Acadclie"), 2);
    EXPECT_EQ(inst.scalar("RETAGUARDA", "SELECT \"CIDADE\" FROM \"Acadclie\" WHERE \"CODIGO\" = 'C00002'")
                  .toString()
                  .trimmed(),
              "Esteio");
}

// The back office commits before the staging. A failure between the two
// commits (here the staging's last write, refused) leaves the clients and
// their company copies stored and the staging and the files as they were;
// running it again then leaves exactly what a clean run leaves on that back
// office: the same clients and copies as one clean run (not one more), and
// the staging that importing the file again gives (its orders take the
// cities of the clients now stored, as any second import does). A client
// given twice in one file has one copy per company: the second look-up
// sees the first copy.
TEST_P(ImportRunTest, AFailureBetweenTheTwoCommitsIsRepairedByRunningAgain) {
    const QStringList lines = {ped("000001", "C00001"), ite("000001", "P1"),       cli("C00001", "Canoas"),
                               cli("C00002", "Esteio"), cli("C00001", "Gravataí"), ped("000002", "C00002"),
                               ite("000002", "P2")};
    // Every row the run leaves, table by table, as stored.
    const auto rowsOf = [](test::TestInstall& in, const QString& db, const QString& name) {
        Connection& c = in.databases().connection(db);
        const QString stored = c.storedTableName(name);
        QStringList columns;
        for (const QString& column : c.storedColumnNames(stored)) columns << '"' + column + '"';
        QList<QVariantList> rows;
        Statement q(c, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3")
                           .arg(columns.join(','), stored, c.rowIdColumn(stored)));
        q.forEachRow([&](const Statement& row) {
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i) values << row.column(i);
            rows << values;
        });
        return rows;
    };
    const auto everything = [&](test::TestInstall& in, const QString& company) {
        return QList<QList<QVariantList>>{rowsOf(in, "RETAGUARDA", "Acadclie"),
                                          rowsOf(in, company, "Acadclie"), rowsOf(in, "RECEBER", "Pedidos"),
                                          rowsOf(in, "RECEBER", "Itens")};
    };
    const auto importInto = [&](test::TestInstall& in) {
        test::writeSalesFile(QDir(in.workFolder()).filePath("VENDAS000123.txt"), lines);
        ImportRun r(in.databases(), in.workFolder(), {});
        r.setDiscard(true);  // the second import replaces the first, never posted
        return r.run(QStringLiteral("000123"));
    };
    const auto withCompany = [](test::TestInstall& in) {
        const QString company = in.addCompany("empresas/um");
        in.exec("SELETOR",
                "INSERT INTO \"Dados\" (\"DESCRICAO\", \"DIRETORIO1\", \"RECEBE\") VALUES (?, ?, 'S')",
                {"Um", company});
        return company;
    };

    test::TestInstall clean(GetParam());
    const QString cleanCompany = withCompany(clean);
    ASSERT_TRUE(importInto(clean));
    const QList<QList<QVariantList>> once = everything(clean, cleanCompany);
    ASSERT_EQ(once[0].size(), 2);
    ASSERT_EQ(once[1].size(), 2) << "one copy per client";
    ASSERT_TRUE(importInto(clean));
    const QList<QList<QVariantList>> again = everything(clean, cleanCompany);
    ASSERT_EQ(again[0], once[0]);
    ASSERT_EQ(again[1], once[1]);

    const QString company = withCompany(inst);
    file("VENDAS000123.txt", lines);
    inst.exec("RECEBER",
              "CREATE TRIGGER falha BEFORE INSERT ON RP_LOTE BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    const QString failure = failingRun();
    EXPECT_TRUE(failure.contains("disco cheio")) << failure.toStdString();
    EXPECT_EQ(filesIn(work()), QStringList({"VENDAS000123.txt"}));
    EXPECT_EQ(count("RECEBER", "Pedidos"), 0);
    EXPECT_EQ(count("RECEBER", "Itens"), 0);
    const QList<QList<QVariantList>> failed = everything(inst, company);
    EXPECT_EQ(failed[0], once[0]) << "the back office commits first";
    EXPECT_EQ(failed[1], once[1]);

    inst.exec("RECEBER", "DROP TRIGGER falha");
    ASSERT_TRUE(run());
    EXPECT_EQ(everything(inst, company), again);
    EXPECT_EQ(filesIn(work()), QStringList());
}

TEST_P(ImportRunTest, AFileThatCannotBeReadIsNamed) {
    // Gone between the listing and the reading (another office machine took it).
    ImportRun r(inst.databases(), inst.workFolder(), {});
    try {
        r.GeraTXT({"VENDAS000123.txt"}, "000123");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().endsWith("\nArquivo VENDAS000123.txt")) << e.text().toStdString();
    }
}

// On a server, the orders' payment forms and clients' cities are asked
// about a batch of orders at a time: twenty times the orders, each with a
// client of its own, cost about the round trips of the few, and each order
// still gets its own client's city.
TEST(ImportRunServerTest, TheLookUpsRoundTripsGrowWithBatchesNotWithOrders) {
    test::TestInstall inst{Backend::Postgres};
    WindowCursors& t = inst.tabelas();
    inst.exec("RETAGUARDA", "INSERT INTO \"Acadfpgt\" (\"CODIGO\", \"NOME\") VALUES ('F00001', 'Boleto')",
              {});
    PgLink* link = t.Clientes.connection().pg();
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(t.Formas.connection().pg(), link);
    const auto importOrders = [&](int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            const QString cliente = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
            inst.exec(
                "RETAGUARDA",
                "INSERT INTO \"Acadclie\" (\"CODIGO\", \"CIDADE\") VALUES (?, ?) ON CONFLICT DO NOTHING",
                {cliente, QStringLiteral("Cidade %1").arg(i)});
            lines << ped(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), cliente);
        }
        test::writeSalesFile(QDir(inst.workFolder()).filePath("VENDAS000123.txt"), lines);
        const qint64 before = link->roundTrips();
        ImportRun r(t.databases(), inst.workFolder(), {});
        r.setDiscard(true);
        EXPECT_TRUE(r.run("000123"));
        return link->roundTrips() - before;
    };
    const qint64 few = importOrders(20);
    const qint64 many = importOrders(400);
    // Each kind of code a batch asks about goes in one statement, however many codes.
    EXPECT_LE(many, few) << few << " round trips for 20 orders";
    for (int i : {0, 99, 100, 399}) {
        const QString numero = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        EXPECT_EQ(inst.scalar("RECEBER", "SELECT CIDADE FROM Pedidos WHERE NUMERO = ?", {numero})
                      .toString()
                      .trimmed(),
                  QStringLiteral("Cidade %1").arg(i));
        EXPECT_EQ(inst.scalar("RECEBER", "SELECT NOMEFORMA FROM Pedidos WHERE NUMERO = ?", {numero})
                      .toString()
                      .trimmed(),
                  "Boleto");
    }
}

// On a server the client registrations are looked up and written a batch
// at a time: twenty times the records (half of them clients the back office
// has already, person's and company's records mixed) cost a few round trips
// more than the few, nowhere near one a client, and every client is stored.
TEST(ImportRunServerTest, TheClientRegistrationsRoundTripsGrowWithBatchesNotWithClients) {
    test::TestInstall inst{Backend::Postgres};
    WindowCursors& t = inst.tabelas();
    PgLink* link = t.Clientes.connection().pg();
    ASSERT_NE(link, nullptr);
    const auto code = [](int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); };
    const auto importClients = [&](int first, int count) {
        QStringList lines;
        for (int i = first; i < first + count; ++i) {
            if (i % 2)
                inst.exec("RETAGUARDA",
                          "INSERT INTO \"Acadclie\" (\"CODIGO\", \"CIDADE\") VALUES (?, 'Antiga')",
                          {code(i)});
            lines << cli(code(i), QStringLiteral("Cidade %1").arg(i), i % 3 ? "J" : "F");
        }
        test::writeSalesFile(QDir(inst.workFolder()).filePath("VENDAS000123.txt"), lines);
        const qint64 before = link->roundTrips();
        ImportRun r(t.databases(), inst.workFolder(), {});
        r.setDiscard(true);
        EXPECT_TRUE(r.run("000123"));
        return link->roundTrips() - before;
    };
    const qint64 few = importClients(0, 20);
    const qint64 many = importClients(1000, 400);
    EXPECT_LE(many, few + 2) << few << " round trips for 20 clients";
    EXPECT_EQ(inst.scalar("RETAGUARDA", "SELECT COUNT(*) FROM \"Acadclie\"").toInt(), 420);
    for (int i : {0, 1, 1000, 1001, 1399}) {
        EXPECT_EQ(
            inst.scalar("RETAGUARDA", "SELECT \"CIDADE\" FROM \"Acadclie\" WHERE \"CODIGO\" = ?", {code(i)})
                .toString()
                .trimmed(),
            QStringLiteral("Cidade %1").arg(i));
        EXPECT_EQ(inst.scalar("RETAGUARDA", "SELECT \"VENDEDOR\" FROM \"Acadclie\" WHERE \"CODIGO\" = ?",
                              {code(i)}),
                  i % 2 ? QVariant() : QVariant("000123"));
    }
}

// Runs the whole suite once per backend, with the backend's name at the end of each test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ImportRunTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return std::string(test::backendName(info.param)); });

}  // namespace

namespace {

// Staged orders are the operator's: an import that would empty a staging
// holding orders not yet posted stops, whoever's they are, unless told to
// discard them; what it discards goes into its journal lines.
class UnpostedStagingTest : public ImportRunTest {
protected:
    std::unique_ptr<ImportRun> importer() {
        return std::make_unique<ImportRun>(inst.databases(), inst.workFolder(),
                                           [this](const QString& s) { statuses << s; });
    }
    QString refusal(const QString& code) {
        try {
            importer()->run(code);
        } catch (const UnpostedOrdersError& e) {
            return e.text();
        }
        ADD_FAILURE() << "the run was not refused";
        return {};
    }
    PostingRun::Result post(const QString& code) {
        for (Cursor* c : {&t().Pedidos, &t().Itens, &t().PedidosSist}) c->refresh();
        return PostingRun(t().databases()).run(code);
    }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, UnpostedStagingTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return std::string(test::backendName(info.param)); });

TEST_P(UnpostedStagingTest, AnotherRepsImportStopsThenDiscardsWhenTold) {
    file("VENDAS000123.txt", {ped("000501"), ped("000502"), ped("000503"), ped("000504"), ped("000505")});
    ASSERT_TRUE(importer()->run("000123"));
    file("VENDAS000007.txt", {ped("000701")});

    EXPECT_EQ(refusal("000007"), "Há 5 pedidos do vendedor 000123 ainda não atualizados.");
    // Nothing changed: the same orders staged, the file still waiting.
    EXPECT_EQ(stagedNumbers(), QStringList({"000501", "000502", "000503", "000504", "000505"}));
    EXPECT_EQ(filesIn(work()), QStringList({"VENDAS000007.txt"}));
    // The same rep's new files are no reason either.
    file("VENDAS000123b.txt", {ped("000506")});
    EXPECT_EQ(refusal("000123"), "Há 5 pedidos do vendedor 000123 ainda não atualizados.");
    QFile::remove(work("VENDAS000123b.txt"));

    // Two of them posted: three still wait, and only they are named.
    inst.exec("RECEBER", "DELETE FROM Pedidos WHERE NUMERO IN ('000503', '000504', '000505')");
    inst.exec("RECEBER", "DELETE FROM RP_PEDIDOS_ORIGEM WHERE NUMERO IN ('000503', '000504', '000505')");
    ASSERT_EQ(post("000123").orders, 2);
    file("VENDAS000123c.txt", {ped("000501"), ped("000502"), ped("000503"), ped("000504")});
    ASSERT_TRUE(importer()->run("000123"));  // 000501 and 000502 are posted: nothing to lose
    EXPECT_EQ(refusal("000007"), "Há 2 pedidos do vendedor 000123 ainda não atualizados.");

    const auto run = importer();
    run->setDiscard(true);
    ASSERT_TRUE(run->run("000007"));
    EXPECT_EQ(stagedNumbers(), QStringList({"000701"}));
    ASSERT_FALSE(run->journalLines().isEmpty());
    EXPECT_EQ(run->journalLines().first(),
              "Descartados 2 pedidos do vendedor 000123 ainda não atualizados: 000503, 000504");
}

TEST_P(UnpostedStagingTest, AStagingWhoseOrdersAreAllPostedIsReplacedWithoutAQuestion) {
    file("VENDAS000123.txt", {ped("000501"), ped("000502")});
    ASSERT_TRUE(importer()->run("000123"));
    ASSERT_EQ(post("000123").orders, 2);
    // Edited after posting: still the same, posted orders.
    inst.exec("RECEBER", "UPDATE Pedidos SET NUMERO = '000999', CLIENTE = 'C00077'");
    file("VENDAS000007.txt", {ped("000701")});
    const auto run = importer();
    ASSERT_TRUE(run->run("000007"));
    EXPECT_EQ(stagedNumbers(), QStringList({"000701"}));
    EXPECT_FALSE(run->journalLines().first().startsWith("Descartados"));
}
