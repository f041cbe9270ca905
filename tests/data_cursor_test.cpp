/*
 * Checks the table cursor against real databases, mostly by writing rows through it and comparing
 * what it shows with what a direct SQL query finds stored. The parameterised tests run once on
 * SQLite and once on PostgreSQL, with a new installation per test. In most of them the cursors
 * come from staged(), which on PostgreSQL first moves the staging tables to the server; rows then
 * go in through append, set and post and come back through walk() or inst.scalar(). The remaining
 * tests cover the SQLite index definitions, the wording of storage failures, tables on a server
 * that the program did not make, and refused server locations.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "data/backend/databases.h"
#include "data/backend/transaction.h"
#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/journals/owntables.h"
#include "data/tables/cursor.h"
#include "data/tables/declarations.h"
#include "data/tables/schema.h"
#include "data/windowcursors.h"
#include "support/localeguard.h"
#include "support/pgserver.h"
#include "support/testinstall.h"

using namespace rp;
using rp::test::LocaleGuard;

namespace {

// Leaves the cursor on the posted row, so a caller that cares about position moves it afterwards.
// ORDEM goes in as text and passes through the field's text-to-number conversion, while SEQ is set
// as a number directly.
void stageOrder(Cursor& pedidos, const QString& numero, double seq, const QString& ordem) {
    pedidos.append();
    pedidos.setText("NUMERO", numero);
    pedidos.setNumber("SEQ", seq);
    pedidos.setText("ORDEM", ordem);
    pedidos.post();
}

// NUMERO and SEQ are both given explicitly because together they link an item to its order. The
// item therefore need not belong to the order the master cursor is on.
void stageItem(Cursor& itens, const QString& numero, double seq, const QString& produto) {
    itens.append();
    itens.setText("NUMERO", numero);
    itens.setNumber("SEQ", seq);
    itens.setText("PRODUTO", produto);
    itens.post();
}

// Moves the cursor: it restarts at the first row and ends with eof() true, so a position or a
// pending row from before the call does not survive it as it was.
QStringList walk(Cursor& c, const QString& field) {
    QStringList seen;
    for (c.first(); !c.eof(); c.next()) seen << c.text(field);
    return seen;
}

// Where the staging tables (Pedidos, Itens, Importa) are for a test on this
// backend. RECEBER is always a local folder, so on PostgreSQL the same
// tables are made on the installation's server database and the staging
// cursors read them there: their master link and orders run on the server.
QString stagingDatabase(test::TestInstall& inst) {
    // On SQLite the alias itself is enough, since inst.exec() and inst.scalar() accept it as
    // readily as they accept a server URI.
    if (!inst.postgres()) return QStringLiteral("RECEBER");
    Connection& server = inst.databases().connection(inst.serverUri());
    // This function runs several times per test, from the fixture and again from staged(), so the
    // tables are made when Pedidos is not found. Pedidos stands for the whole set: dropping Itens
    // alone does not bring it back here.
    if (server.storedTableName(QStringLiteral("Pedidos")).isEmpty()) {
        schema::createPostgres(server, decl::tablesOfDatabase(QStringLiteral("RECEBER")));
        owntables::create(server, QStringLiteral("RECEBER"));  // what follows the staged rows
    }
    return inst.serverUri();
}

// The program's cursors, with the staging ones on stagingDatabase().
WindowCursors& staged(test::TestInstall& inst) {
    // Asking for the cursors opens them and checks their tables, so a test that damages a table
    // has to do so before this call.
    WindowCursors& t = inst.tabelas();
    // Comparing the database name makes later calls return the cursors untouched, with their
    // position and filter. On PostgreSQL they start on the local RECEBER folder and are moved
    // once.
    if (inst.postgres() && t.Pedidos.databaseName() != inst.serverUri()) {
        const QString db = stagingDatabase(inst);
        for (Cursor* c : {&t.Pedidos, &t.Itens, &t.Importa}) {
            // The database name may be changed only while a cursor is closed, hence close, rename,
            // open. Opening repeats the table checks, now against the server's tables.
            c->close();
            c->setDatabaseName(db);
            c->open();
        }
    }
    return t;
}

class CursorTest : public ::testing::TestWithParam<test::Backend> {
protected:
    // Has to be declared before staging, whose initialiser uses it: members are built in
    // declaration order.
    test::TestInstall inst{GetParam()};
    // Setting this up with the fixture means the server's staging tables exist before a test body
    // runs, even one that alters them before calling staged().
    QString staging = stagingDatabase(inst);
};

// Gives the generated test names a readable backend suffix in place of an index.
std::string backendCase(const ::testing::TestParamInfo<test::Backend>& info) {
    return test::backendName(info.param);
}

}  // namespace

TEST_P(CursorTest, OrdersBySeqThenOrdemAsNumbers) {
    Cursor& p = staged(inst).Pedidos;
    // Compared as text, ORDEM would give 10, 2, 9; as numbers it gives 2, 9, 10. S0 has the lowest
    // ORDEM but SEQ 1, so it must come after all the SEQ 0 rows.
    stageOrder(p, "B10", 0, "10");
    stageOrder(p, "S0", 1, "1");
    stageOrder(p, "B9", 0, "9");
    stageOrder(p, "B2", 0, "2");
    EXPECT_EQ(walk(p, "NUMERO"), QStringList({"B2", "B9", "B10", "S0"}));
    EXPECT_EQ(p.recordCount(), 4);
    // after next() found nothing the cursor stays on the last row
    EXPECT_TRUE(p.eof());
    EXPECT_EQ(p.text("NUMERO"), "S0");
}

TEST_P(CursorTest, MasterLinkShowsOnlyTheOrdersItemsAndFollows) {
    WindowCursors& t = staged(inst);
    stageOrder(t.Pedidos, "000123", 0, "1");
    stageOrder(t.Pedidos, "000124", 0, "2");
    // The master is still on 000124, the order staged last, while items of 000123 are posted. They
    // are stored with the values given here, not with the master's.
    stageItem(t.Itens, "000123", 0, "P1");
    stageItem(t.Itens, "000123", 0, "P2");
    stageItem(t.Itens, "000123", 1, "OTHERSEQ");
    stageItem(t.Itens, "000124", 0, "P3");

    // On order 000123 with SEQ 0 the link has to match both fields: P1 and P2 show, while OTHERSEQ
    // has the right NUMERO but SEQ 1.
    t.Pedidos.first();
    EXPECT_EQ(walk(t.Itens, "PRODUTO"), QStringList({"P1", "P2"}));
    EXPECT_EQ(t.Itens.recordCount(), 2);
    // Moving the master is all that is done here; the detail must follow without a call of its
    // own.
    t.Pedidos.next();
    EXPECT_EQ(t.Itens.text("PRODUTO"), "P3") << "the detail moves to the first item of the new order";
    EXPECT_EQ(t.Itens.recordCount(), 1);
    // the unlinked item is stored all the same
    EXPECT_EQ(inst.scalar(staging, R"(SELECT COUNT(*) FROM "Itens")").toInt(), 4);
}

TEST_P(CursorTest, FilterIsExactAndCaseSensitive) {
    Cursor& imp = staged(inst).Importa;
    // Rows 0 and 3 match PED exactly. The lower-case ped and the shorter PE are there to catch a
    // comparison that ignores case or accepts a prefix.
    const QStringList tipos = {"PED", "ped", "ITE", "PED", "PE"};
    for (int i = 0; i < tipos.size(); ++i) {
        imp.append();
        imp.setInteger("LINHA", i);
        imp.setText("TIPO", tipos[i]);
        imp.post();
    }
    imp.setFilter("TIPO='PED'");
    imp.setFiltered(true);
    EXPECT_EQ(imp.recordCount(), 2);
    EXPECT_EQ(walk(imp, "LINHA"), QStringList({"0", "3"}));
    imp.setFiltered(false);
    EXPECT_EQ(imp.recordCount(), 5);
    // An expression the filter does not support is refused when it is set, even with filtering
    // switched off, instead of failing later or matching nothing.
    EXPECT_THROW(imp.setFilter("TIPO LIKE 'P%'"), DatabaseError);
}

TEST_P(CursorTest, LocateSeesOnlyTheRowsOfTheCurrentFilter) {
    Cursor& imp = staged(inst).Importa;
    // The value x occurs under both types, so the row that locate finds shows which filter was in
    // force: row 0 for PED, row 1 for ITE.
    const char* rows[][2] = {{"PED", "x"}, {"ITE", "x"}, {"ITE", "y"}};
    for (int i = 0; i < 3; ++i) {
        imp.append();
        imp.setInteger("LINHA", i);
        imp.setText("TIPO", rows[i][0]);
        imp.setText("TEXTO", rows[i][1]);
        imp.post();
    }
    imp.setFilter("TIPO='ITE'");
    imp.setFiltered(true);
    ASSERT_TRUE(imp.locate("TEXTO", "x"));
    EXPECT_EQ(imp.text("LINHA"), "1");
    // the same locate under a filter on another field sees that filter's rows
    imp.setFilter("TEXTO='x'");
    ASSERT_TRUE(imp.locate("TEXTO", "x"));
    EXPECT_EQ(imp.text("LINHA"), "0");
    // Filtering is still on, so a new filter text takes effect at once. It leaves row 0, whose
    // TEXTO is x, and the y of row 2 must not be found until filtering is switched off.
    imp.setFilter("TIPO='PED'");
    EXPECT_FALSE(imp.locate("TEXTO", "y"));
    imp.setFiltered(false);
    ASSERT_TRUE(imp.locate("TEXTO", "y"));
    EXPECT_EQ(imp.text("LINHA"), "2");
}

TEST_P(CursorTest, LocateMissLeavesTheCursorWhereItWas) {
    Cursor& p = staged(inst).Pedidos;
    for (const char* n : {"000001", "000002", "000003"}) stageOrder(p, n, 0, n);
    // Stands on the middle row, so a failed locate that fell back to the first or the last row
    // would be noticed.
    p.first();
    p.next();
    EXPECT_FALSE(p.locate("NUMERO", "000009"));
    EXPECT_EQ(p.text("NUMERO"), "000002");
    EXPECT_FALSE(p.locate("NUMERO", "00000"));  // whole value only
    EXPECT_TRUE(p.locate("NUMERO", "000003"));
    // recNo() counts from zero, so the third of the three rows is 2.
    EXPECT_EQ(p.recNo(), 2);
}

TEST_P(CursorTest, DeleteMovesToFollowingOrPreviousRow) {
    Cursor& p = staged(inst).Pedidos;
    // QString::number receives the character's code, so ORDEM becomes 65, 66 and 67 and the rows
    // sort as A, B, C.
    for (const char* n : {"A", "B", "C"}) stageOrder(p, n, 0, QString::number(n[0]));
    p.first();
    p.next();
    p.remove();  // B
    EXPECT_EQ(p.text("NUMERO"), "C");
    p.remove();  // C was the last: back to A
    EXPECT_EQ(p.text("NUMERO"), "A");
    // With no neighbour on either side, removing the last remaining row leaves an empty cursor at
    // eof rather than raising an error.
    p.remove();
    EXPECT_TRUE(p.eof());
    EXPECT_EQ(p.recordCount(), 0);
}

TEST_P(CursorTest, PendingRowIsStoredWhenSetAndDroppedWhenNot) {
    Cursor& p = staged(inst).Pedidos;
    // One cursor passes through the ways a pending row can end: a move or a locate stores it if
    // something was set, a move drops it if nothing was, and close() drops it regardless.
    p.append();
    p.setText("NUMERO", "000001");
    p.first();  // moving away stores it
    EXPECT_EQ(p.recordCount(), 1);

    p.append();  // nothing set: dropped on the move
    p.first();
    EXPECT_EQ(p.recordCount(), 1);

    // The locate below finds nothing, yet the edit must still be stored: the pending row is
    // settled before the search, whatever the search gives. The direct query confirms that the
    // value reached the table.
    p.edit();
    p.setText("NUMERO", "000002");
    p.locate("NUMERO", "nada");  // a locate leaves the row too
    EXPECT_EQ(inst.scalar(staging, R"(SELECT "NUMERO" FROM "Pedidos")").toString(), "000002");

    p.append();
    // This row has a value set, so a move would have stored it. The count of 1 after close() shows
    // that closing discards it instead.
    p.setText("NUMERO", "000003");
    p.close();  // closing drops it
    EXPECT_EQ(inst.scalar(staging, R"(SELECT COUNT(*) FROM "Pedidos")").toInt(), 1);

    // An edit whose only value did not convert changed nothing: posting it stores nothing and fails nothing.
    p.open();
    p.first();
    p.edit();
    // The refused conversion leaves the cursor in its edit state with no changed field, so post()
    // has nothing to write and just returns to browsing.
    EXPECT_THROW(p.setText("DATA", "31/02/2026"), ConversionError);
    EXPECT_NO_THROW(p.post());
    EXPECT_EQ(p.state(), Cursor::State::Browse);
    EXPECT_EQ(inst.scalar(staging, R"(SELECT "NUMERO" FROM "Pedidos")").toString(), "000002");
}

TEST_P(CursorTest, TextIsCutAndEmptyTextStoresNoValue) {
    Cursor& p = staged(inst).Pedidos;
    p.append();
    // Fifty characters go into a field that holds 40; the excess is cut without an error.
    p.setText("NOMECLIENTE", QString(50, QChar('x')));
    // Empty text in a date or number field means no value: it is stored as NULL and not as zero,
    // and reads back as empty text. Text made of spaces is a different matter and fails to
    // convert.
    p.setText("DATA", "");
    p.setText("VLTOTAL", "");
    p.setText("ORDEM", "");
    p.post();
    EXPECT_EQ(p.text("NOMECLIENTE").size(), 40);
    for (const char* f : {"DATA", "VLTOTAL", "ORDEM"}) {
        EXPECT_TRUE(p.isNull(f)) << f;
        EXPECT_EQ(p.text(f), "") << f;
    }
    EXPECT_TRUE(
        inst.scalar(staging, R"(SELECT "VLTOTAL" IS NULL AND "DATA" IS NULL FROM "Pedidos")").toBool());
}

TEST_P(CursorTest, ConversionsFollowTheRegionalSettings) {
    struct Case {
        QLocale locale;
        QString number, numberBack, date, bad;
    };
    // The numbers carry leading or trailing spaces, which must be ignored. The bad value uses the
    // other locale's decimal separator: 2.5 fails under the Brazilian settings and 2,5 under the
    // American ones.
    const Case cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "   1234,5", "1234,5", "15/12/2026", "2.5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1234.5 ", "1234.5", "12/15/2026", "2,5"},
    };
    for (const Case& c : cases) {
        // The locale is in place before the installation and its cursors are made, and this inst
        // hides the fixture's, so each pass starts with an empty Pedidos.
        LocaleGuard guard(c.locale);
        test::TestInstall inst(GetParam());
        Cursor& p = staged(inst).Pedidos;
        p.append();
        p.setText("VLTOTAL", c.number);
        p.setText("DATA", c.date);
        p.post();
        EXPECT_DOUBLE_EQ(p.number("VLTOTAL"), 1234.5);
        EXPECT_EQ(p.text("VLTOTAL"), c.numberBack);
        EXPECT_EQ(p.value("DATA").toDate(), QDate(2026, 12, 15));
        EXPECT_EQ(p.text("DATA"), c.date);
        // The stored date has one form whatever the locale, so a database can be read under other
        // regional settings. The fixture's staging member belongs to the outer installation, so
        // the location is asked for again here.
        EXPECT_EQ(inst.scalar(stagingDatabase(inst), R"(SELECT "DATA" FROM "Pedidos")").toString(),
                  "2026-12-15");
        p.edit();
        try {
            p.setText("VLTOTAL", c.bad);
            ADD_FAILURE() << "accepted " << c.bad.toStdString();
        } catch (const ConversionError& e) {
            EXPECT_EQ(
                e.text(),
                QString("'%1' não é um valor de ponto flutuante válido para o campo 'VLTOTAL'").arg(c.bad));
        }
        // The refused value leaves the row in edit; cancelling drops that edit before the
        // installation goes away.
        p.cancel();
    }
}

TEST_P(CursorTest, ConversionFailureMessages) {
    WindowCursors& t = staged(inst);
    t.Pedidos.append();
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    // Text made only of spaces does not count as empty and is refused. So is 1.000: the thousands
    // separator is used for display but not accepted in input. The two date cases are a day that
    // February lacks and a run of blanks.
    const Case cases[] = {
        {"ORDEM", "   ", "'   ' não é um valor de ponto flutuante válido para o campo 'ORDEM'"},
        {"ORDEM", "1.000", "'1.000' não é um valor de ponto flutuante válido para o campo 'ORDEM'"},
        {"DATA", "31/02/2026", "'31/02/2026' is not a valid date"},
        {"DATA", "          ", "'          ' is not a valid date"},
    };
    for (const Case& c : cases) {
        try {
            t.Pedidos.setText(c.field, c.text);
            ADD_FAILURE() << c.field << " accepted " << c.text;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
    // Each refused value left the appended row pending; cancel() discards it.
    t.Pedidos.cancel();

    t.Clientes.append();
    EXPECT_THROW(t.Clientes.setText("NUM_DEPEND", "dois"), ConversionError);
    t.Clientes.setText("ICM_IPI", "Verdadeiro");
    EXPECT_EQ(t.Clientes.text("ICM_IPI"), "Verdadeiro");
    // CODIGO takes any text, so 12A is accepted when set. The conversion fails only when the value
    // is asked for as an integer, with a message that does not name the field.
    t.Clientes.setText("CODIGO", "12A");
    try {
        (void)t.Clientes.integer("CODIGO");
        ADD_FAILURE();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.text(), "'12A' is not a valid integer value");
    }
    t.Clientes.cancel();
}

TEST_P(CursorTest, FloatTextKeepsFifteenDigits) {
    Cursor& p = staged(inst).Pedidos;
    p.append();
    // The value has 14 significant digits, within the fifteen kept. text() returns them all
    // without grouping, while displayTextAt() rounds to two decimals and groups the thousands, so
    // displayed text is not a substitute for the stored value.
    p.setNumber("VLTOTAL", 1234.5678901234);
    p.post();
    EXPECT_EQ(p.text("VLTOTAL"), "1234,5678901234");
    EXPECT_EQ(p.displayTextAt(0, "VLTOTAL"), "1.234,57");
}

TEST_P(CursorTest, OpenChecksTablesFieldsKindsAndIndex) {
    struct Case {
        const char* sql;
        const char* mustName;
    };
    // The three cases remove a table, a field and an index in turn. The message has to name what
    // is missing, and for the table and the field also the database, so that an operator can find
    // it.
    const Case cases[] = {
        {R"(DROP TABLE "Acadfpgt")", "Tabela Acadfpgt.db não encontrada em RETAGUARDA"},
        {R"(ALTER TABLE "Acadprod" DROP COLUMN "PESO_LIQUI")",
         "Campo PESO_LIQUI não encontrado na tabela Acadprod.DB (RETAGUARDA)"},
        {R"(DROP INDEX "PRODUTO")", "Índice PRODUTO não encontrado na tabela"},
    };
    for (const Case& c : cases) {
        test::TestInstall inst(GetParam());
        // Runs before the cursors of this installation are first asked for, because the checks
        // happen as they open. The local inst gives every case an undamaged installation to start
        // from.
        inst.exec("RETAGUARDA", c.sql);
        try {
            inst.tabelas();
            ADD_FAILURE() << c.sql;
        } catch (const DatabaseError& e) {
            // Looks for a part of the text, since the message may hold more than the sentence
            // being checked.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.mustName))) << e.text().toStdString();
        }
    }
    // SEQ stored as text is not a floating number: the staging table as an older tool may have left it.
    const QString real = inst.postgres() ? "double precision" : "REAL";
    // On PostgreSQL a table with no identity or integer key would be refused for that reason, and
    // the SEQ type would not be what is tested. SQLite rows have a built-in rowid, so no column is
    // needed there.
    const QString rowId =
        inst.postgres() ? R"("RP_ID" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, )" : "";
    // Pedidos stays in place, so staged() takes the server's tables as already made and does not
    // replace the Itens created below.
    inst.exec(staging, R"(DROP TABLE "Itens")");
    inst.exec(staging, QString(R"(CREATE TABLE "Itens" (%1"NUMERO" TEXT, "SEQ" TEXT, "PRODUTO" TEXT,)"
                               R"( "DESCRICAO" TEXT, "QUANTIDADE" %2, "VL_UNITARIO" %2, "PERC_DESC" %2,)"
                               R"( "VL_DESC" %2, "VL_BRUTO" %2, "VL_TOTAL" %2, "ESTOQUE" TEXT, "PRECO" TEXT,)"
                               R"( "TRANSMISSAO" %2))")
                           .arg(rowId, real));
    try {
        // On SQLite the refusal comes while the program's cursors are first opened; on PostgreSQL
        // it comes when staged() reopens Itens on the server.
        staged(inst);
        ADD_FAILURE() << "SEQ as text accepted";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.text().contains("Campo SEQ da tabela Itens.db")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("tipo incompatível")) << e.text().toStdString();
    }
}

// Installations made by earlier versions have these indexes: a new name
// would add a second index beside the old one, a missing one slows the locates.
TEST(Schema, CreatesTheIndexesExistingInstallationsHave) {
    struct Case {
        const char* database;
        const char* sql;
    };
    // The statements are compared as whole strings with what SQLite keeps in sqlite_master, so
    // quoting, spacing and column order count as well as the index name.
    const Case cases[] = {
        {"RECEBER", R"(CREATE INDEX "ix_Pedidos_ordem" ON "Pedidos" ("SEQ", "ORDEM"))"},
        {"RECEBER", R"(CREATE INDEX "ix_Pedidos_NUMERO" ON "Pedidos" ("NUMERO"))"},
        {"RECEBER", R"(CREATE INDEX "ix_Itens_ordem" ON "Itens" ("NUMERO", "SEQ"))"},
        {"RETAGUARDA", R"(CREATE INDEX "ix_Acadclie_CODIGO" ON "Acadclie" ("CODIGO"))"},
        {"RETAGUARDA", R"(CREATE INDEX "ix_Acadprod_CODIGO" ON "Acadprod" ("CODIGO"))"},
        {"RETAGUARDA", R"(CREATE INDEX "ix_Acadvend_CODIGO" ON "Acadvend" ("CODIGO"))"},
        {"RETAGUARDA", R"(CREATE INDEX "ix_Acadfpgt_CODIGO" ON "Acadfpgt" ("CODIGO"))"},
        {"RETAGUARDA", R"(CREATE INDEX "ix_AcadTPagto_CODIGO" ON "AcadTPagto" ("CODIGO"))"},
        {"RETAGUARDA", R"(CREATE INDEX "PRODUTO" ON "Precotbl" ("COD_PRODUTO"))"},
        {"RETAGUARDA", R"(CREATE INDEX "ix_Precotbl_CODIGO" ON "Precotbl" ("CODIGO"))"},
        {"PEDIDOS", R"(CREATE INDEX "ix_Acadpedd_ordem" ON "Acadpedd" ("CODIGO", "CARGA"))"},
        {"empresas/e1", R"(CREATE INDEX "ix_Acadclie_CODIGO" ON "Acadclie" ("CODIGO"))"},
    };
    test::TestInstall inst;
    inst.addCompany("empresas/e1");
    for (const char* db : {"RECEBER", "RETAGUARDA", "PEDIDOS", "SELETOR", "empresas/e1"}) {
        // A name with a slash is a company folder and is turned into a full path; the others are
        // aliases and are passed as they are.
        const QString name = QString::fromUtf8(db).contains('/') ? inst.path(db) : QString::fromUtf8(db);
        // Counts the cases for this database and then serves as the exact number of indexes
        // allowed. SELETOR has no case, so it must have none. Indexes that SQLite makes by itself
        // have no SQL text and are left out of the count.
        int wanted = 0;
        for (const Case& c : cases) {
            if (qstrcmp(c.database, db) != 0) continue;
            ++wanted;
            EXPECT_EQ(inst.scalar(name, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql = ?",
                                  {QString::fromUtf8(c.sql)})
                          .toInt(),
                      1)
                << c.sql;
        }
        // the program's own tables (RP_...) keep indexes of their own
        EXPECT_EQ(inst.scalar(name,
                              "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
                              " AND substr(tbl_name, 1, 3) <> 'RP_'")
                      .toInt(),
                  wanted)
            << db << ": no other index";
    }
}

TEST_P(CursorTest, TableNamesMatchWithoutRegardToCase) {
    // The table is stored as Acadvend and declared as ACADVEND.DB, so opening has to ignore both
    // the case and the extension.
    inst.exec("RETAGUARDA", R"(INSERT INTO "Acadvend" ("CODIGO", "NOME") VALUES ('000123', 'Ana'))");
    Cursor v(decl::VendedoresRelatorio(), inst.databases());  // ACADVEND.DB
    v.open();
    EXPECT_TRUE(v.locate("CODIGO", "000123"));
    EXPECT_EQ(v.text("NOME"), "Ana");
}

TEST_P(CursorTest, MissingDatabaseIsNeverCreated) {
    Cursor c(decl::WwtblClientes(), inst.databases());
    const QString missing =
        inst.postgres() ? test::PgServer::shared().uri("rp_nao_existe") : inst.path("empresas/nao-existe");
    // Setting the name alone does not fail; the missing database is noticed by open().
    c.setDatabaseName(missing);
    EXPECT_THROW(c.open(), DatabaseError);
    // SQLite would by default create a file for a path that does not exist, so the absence of the
    // path is checked too. On the server the catalogue is asked instead.
    if (inst.postgres())
        EXPECT_EQ(inst.scalar(inst.serverUri(), "SELECT COUNT(*) FROM pg_database WHERE datname = ?",
                              {"rp_nao_existe"})
                      .toInt(),
                  0);
    else
        EXPECT_FALSE(QFileInfo::exists(missing));
    // switching the database name is only allowed while closed
    const QString dir = inst.addCompany("empresas/e1");
    // Also shows that the failed open left the cursor closed, since a new name is accepted here.
    c.setDatabaseName(dir);
    c.open();
    EXPECT_THROW(c.setDatabaseName(inst.path("x")), DatabaseError);
}

TEST_P(CursorTest, SharedConnectionSeesTheSameRows) {
    WindowCursors& t = staged(inst);
    t.Clientes.append();
    t.Clientes.setText("CODIGO", "000001");
    t.Clientes.post();
    // Here the database is named by its directory, while Clientes was opened through its alias.
    // Both must lead to one Connection object, which the address comparison below checks.
    t.wwtbl_clientes.setDatabaseName(inst.databases().directoryOf("RETAGUARDA"));
    t.wwtbl_clientes.open();
    ASSERT_TRUE(t.wwtbl_clientes.locate("CODIGO", "000001"));
    EXPECT_EQ(&t.wwtbl_clientes.connection(), &t.Clientes.connection());
}

TEST_P(CursorTest, RollbackRereadsTheRows) {
    Cursor& p = staged(inst).Pedidos;
    stageOrder(p, "KEEP", 0, "1");
    {
        Transaction tx(p.connection());
        stageOrder(p, "GONE", 0, "2");
        // Deletes KEEP as well, so the rollback has to bring back a deleted row and also remove
        // the added ones. Inside the transaction just GONE2 is left.
        p.emptyTable();
        stageOrder(p, "GONE2", 0, "3");
        EXPECT_EQ(p.recordCount(), 1);
    }  // not committed
    // No refresh() is called: after the rollback the cursor must drop the rows it had read by
    // itself.
    EXPECT_EQ(walk(p, "NUMERO"), QStringList({"KEEP"}));
    {
        Transaction tx(p.connection());
        stageOrder(p, "NEW", 0, "2");
        tx.commit();
    }
    EXPECT_EQ(walk(p, "NUMERO"), QStringList({"KEEP", "NEW"}));
}

TEST_P(CursorTest, LastAndLocateSeeRowsAddedByAnotherWriter) {
    Cursor& ps = staged(inst).PedidosSist;
    // Written with SQL past the cursor, which was already open, so refresh() is needed before
    // last() can be relied on to reach the row.
    inst.exec("PEDIDOS", R"(INSERT INTO "Acadpedd" ("CODIGO") VALUES ('000041'))");
    ps.refresh();
    ps.last();
    EXPECT_EQ(ps.text("CODIGO"), "000041");
    EXPECT_EQ(ps.integer("CODIGO"), 41);
}

TEST_P(CursorTest, FieldsReadAfterALocateFollowLaterWrites) {
    Cursor& p = staged(inst).Pedidos;
    for (const char* n : {"000001", "000002"}) stageOrder(p, n, 0, n);
    ASSERT_TRUE(p.locate("NUMERO", "000001"));
    // ORDEM was staged as 000001 but is a number, so it reads back without the leading zeros;
    // NUMERO is text and keeps them.
    EXPECT_EQ(p.text("ORDEM"), "1");
    p.edit();
    p.setText("ORDEM", "7");
    p.post();
    // Leaving for the other row and coming back means the new ORDEM is not just read from the row
    // that was being edited.
    ASSERT_TRUE(p.locate("NUMERO", "000002"));
    ASSERT_TRUE(p.locate("NUMERO", "000001"));
    EXPECT_EQ(p.text("ORDEM"), "7");
    EXPECT_EQ(p.text("NUMERO"), "000001");
    p.remove();
    EXPECT_EQ(p.text("NUMERO"), "000002") << "the row after the deleted one, read afresh";
}

// A database file that fails is named, with what to do, in the operator's
// language; SQLite's own words follow for whoever digs further.
TEST(Cursor, StorageFailuresNameTheFileAndWhatToDo) {
    const auto pragma = [](test::TestInstall& inst, const QByteArray& sql) {
        ASSERT_EQ(sqlite3_exec(inst.databases().connection("RECEBER").handle(), sql.constData(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    };
    const struct {
        const char* name;
        std::function<void(test::TestInstall&)> breakIt;
        const char* sentence;
        const char* library;
    } cases[] = {
        {"damaged file",
         [](test::TestInstall& inst) {
             QFile f(inst.path("dados/receber/banco.sqlite"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(8192, 'x'));
         },
         "não é um banco de dados válido ou está danificado", "file is not a database"},
        {"read-only database", [&](test::TestInstall& inst) { pragma(inst, "PRAGMA query_only=1"); },
         "somente para leitura", "attempt to write a readonly database"},
        {"full disk",
         [&](test::TestInstall& inst) {
             // Capping the database at its present page count stops the file from growing, which
             // SQLite reports like a full disk.
             const QString pages =
                 inst.scalar("RECEBER", "SELECT page_count FROM pragma_page_count()").toString();
             pragma(inst, "PRAGMA max_page_count=" + pages.toLatin1());
         },
         "Não há espaço em disco", "database or disk is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestInstall inst;
        // Resolved before the file is broken; the message is expected to give the canonical path,
        // with symbolic links followed.
        const QString file = QFileInfo(inst.path("dados/receber/banco.sqlite")).canonicalFilePath();
        c.breakIt(inst);
        QString text;
        try {
            Cursor pedidos(decl::Pedidos(), inst.databases());
            pedidos.open();
            // Inserts may at first fit into space left in existing pages, so many rows are staged
            // to make sure a new page is needed. The try also covers opening, where a damaged file
            // may already fail.
            for (int i = 0; i < 5000; ++i) stageOrder(pedidos, QString::number(i), 0, QString::number(i));
        } catch (const DatabaseError& e) {
            text = e.text();
        }
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.sentence))) << text.toStdString();
        // indexOf() gives -1 for a missing text, so this fails when the library's words are absent
        // as well as when they come before the Portuguese sentence.
        EXPECT_GT(text.indexOf(QString::fromUtf8(c.library)), text.indexOf(QString::fromUtf8(c.sentence)))
            << text.toStdString();
    }
}

// Applies to every TEST_P of CursorTest in this file, including one defined further down, since
// the cases are put together when the tests start.
INSTANTIATE_TEST_SUITE_P(Backends, CursorTest,
                         ::testing::Values(test::Backend::Sqlite, test::Backend::Postgres), backendCase);

// A back-office table another program made on the server: names unquoted
// (so folded to lower case) and rows told apart by a one-column integer key
// of their own instead of the identity the program's tables get.
TEST(CursorOnPostgres, ForeignTableWithLowerCaseNamesIsUsedThroughItsIntegerKey) {
    test::TestInstall inst(test::Backend::Postgres);
    QStringList columns{"chave serial PRIMARY KEY"};
    // Takes the columns from the declaration so that the field and type checks of open() pass and
    // the test is left with the lower-case names and the foreign key column.
    for (const FieldDecl& f : decl::VendedoresRelatorio().fields)
        columns << f.name.toLower() + ' ' + schema::postgresType(f.kind);
    // PostgreSQL could hold Acadvend and acadvend side by side, and a match that ignores case
    // would then have two candidates.
    inst.exec("RETAGUARDA", R"(DROP TABLE "Acadvend")");
    inst.exec("RETAGUARDA", "CREATE TABLE acadvend (" + columns.join(", ") + ")");
    // Stored out of the key's order: the rows come in the key's order, the
    // insertion order the key stands for.
    inst.exec("RETAGUARDA", "INSERT INTO acadvend (chave, codigo, nome) VALUES (20, '000002', 'Bia')");
    inst.exec("RETAGUARDA", "INSERT INTO acadvend (chave, codigo, nome) VALUES (10, '000001', 'Ana')");
    inst.exec("RETAGUARDA", "INSERT INTO acadvend (chave, codigo, nome) VALUES (30, '000001', 'Ari')");
    // Inserting explicit keys does not advance the serial's sequence. Set to 30, it hands out 31
    // next, which the last check relies on.
    inst.exec("RETAGUARDA", "SELECT setval(pg_get_serial_sequence('acadvend', 'chave'), 30)");

    Cursor v(decl::VendedoresRelatorio(), inst.databases());
    v.open();
    EXPECT_EQ(walk(v, "NOME"), QStringList({"Ana", "Bia", "Ari"}));
    // Searched by name because Ana and Ari share the code 000001. The update must therefore go by
    // the key: row 30 changes and row 10 does not.
    ASSERT_TRUE(v.locate("NOME", "Ari"));
    v.edit();
    v.setText("NOME", "Ariel");
    v.post();
    EXPECT_EQ(inst.scalar("RETAGUARDA", "SELECT nome FROM acadvend WHERE chave = 30").toString(), "Ariel");
    EXPECT_EQ(inst.scalar("RETAGUARDA", "SELECT nome FROM acadvend WHERE chave = 10").toString(), "Ana");

    // The program never sets chave. After the insert it has to learn the key from the server to be
    // able to stand on the new row.
    v.append();
    v.setText("CODIGO", "000003");
    v.setText("NOME", "Caio");
    v.post();
    EXPECT_EQ(v.text("NOME"), "Caio") << "the new row is found again through the key the server gave it";
    EXPECT_EQ(inst.scalar("RETAGUARDA", "SELECT COUNT(*) FROM acadvend WHERE codigo = '000003'").toInt(), 1);

    ASSERT_TRUE(v.locate("NOME", "Ana"));
    // Ana has the lowest key and so is the first row; the cursor moves on to Bia, key 20.
    v.remove();
    EXPECT_EQ(v.text("NOME"), "Bia");
    EXPECT_EQ(inst.scalar("RETAGUARDA", "SELECT COUNT(*) FROM acadvend WHERE chave = 10").toInt(), 0);
    EXPECT_EQ(walk(v, "NOME"), QStringList({"Bia", "Ariel", "Caio"}));
    EXPECT_EQ(inst.scalar("RETAGUARDA", "SELECT chave FROM acadvend WHERE nome = 'Caio'").toInt(), 31);
}

// Without an identity column or a one-column integer key the program cannot
// tell two equal rows apart: such a table is refused when opened, saying why.
TEST(CursorOnPostgres, TableWithoutIdentityOrIntegerKeyIsRefused) {
    // Each key text is added after the declared columns. The last case does contain an integer,
    // but as half of a two-column key, which does not identify a row by itself.
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"no key", ""},
        {"text key", R"(, PRIMARY KEY ("CODIGO"))"},
        {"two-column key", R"(, "N" integer, PRIMARY KEY ("N", "CODIGO"))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestInstall inst(test::Backend::Postgres);
        QStringList columns;
        // Quoted names keep the declared case and the types match too, so the missing key is what
        // open() has left to object to.
        for (const FieldDecl& f : decl::VendedoresRelatorio().fields)
            columns << '"' + f.name + "\" " + schema::postgresType(f.kind);
        inst.exec("RETAGUARDA", R"(DROP TABLE "Acadvend")");
        inst.exec("RETAGUARDA", R"(CREATE TABLE "Acadvend" ()" + columns.join(", ") + c.key + ")");
        Cursor v(decl::VendedoresRelatorio(), inst.databases());
        try {
            v.open();
            ADD_FAILURE() << "opened";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.text(),
                      QString("A tabela Acadvend do banco de dados %1 não tem coluna de identidade nem "
                              "chave primária de uma coluna inteira: o programa precisa de uma delas "
                              "para distinguir as linhas")
                          .arg(inst.serverUri()));
        }
        // A refused open must not leave the cursor half open.
        EXPECT_FALSE(v.active());
    }
}

// What the registry refuses of a server location, before connecting.
TEST(CursorOnPostgres, LocationsTheRegistryRefuses) {
    test::TestInstall inst(test::Backend::Postgres);
    QString withPassword = inst.serverUri();
    // Turns user@host into user:segredo@host, the form of URI that carries a password.
    withPassword.replace("@", ":segredo@");
    QMap<QString, QString> locations = inst.locations();
    locations["RECEBER"] = inst.serverUri();
    locations["RETAGUARDA"] = withPassword;
    // A separate registry is built on the altered locations, so the installation's own stays
    // usable for the comparison.
    DatabaseRegistry databases(locations, inst.folder());

    const struct {
        const char* name;
        const TableDecl& table;
        QString database;
        QString message;
    } cases[] = {
        {"staging on the server", decl::Pedidos(), "RECEBER",
         QString("O banco de dados RECEBER guarda os pedidos recebidos nesta máquina e deve ser uma pasta "
                 "local, não um servidor PostgreSQL (%1)")
             .arg(inst.serverUri())},
        {"staging on the server, any case", decl::Pedidos(), "receber", {}},
        {"password in the alias' URI", decl::Vendedores(), "RETAGUARDA",
         "O endereço do banco de dados PostgreSQL não pode conter a senha: guarde-a no arquivo de senhas do "
         "PostgreSQL (~/.pgpass, ou o arquivo indicado por PGPASSFILE)"},
        {"password in a company's URI", decl::WwtblClientes(), withPassword, {}},
    };
    // An empty message in a case means the same one as in the case before. The alias in lower case
    // must thus give the text that names RECEBER, and a company's URI the text given for an alias.
    QString last;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = c.message.isEmpty() ? last : c.message;
        last = expected;
        Cursor cursor(c.table, databases);
        cursor.setDatabaseName(c.database);
        try {
            cursor.open();
            ADD_FAILURE() << "opened";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.text(), expected);
        }
    }
    // The same URI without the password, given as a company's location, is a database like any other.
    Cursor company(decl::WwtblClientes(), databases);
    company.setDatabaseName(inst.serverUri());
    EXPECT_NO_THROW(company.open());
}

namespace {

// A grid's new row stays where it was entered: after the others, through a
// re-read and a locate, until released back into the cursor order.
TEST_P(CursorTest, AppendedRowsCanStayWhereTheyWereEntered) {
    Cursor& p = staged(inst).Pedidos;
    stageOrder(p, "B5", 0, "5");
    stageOrder(p, "B9", 0, "9");
    // Switched on after B5 and B9 are in, so these two keep the cursor order. A1 and A0, with
    // ORDEM 1 and 0, would otherwise sort ahead of them.
    p.setKeepAppendedInPlace(true);
    stageOrder(p, "A1", 0, "1");
    stageOrder(p, "A0", 0, "0");
    EXPECT_EQ(p.text("NUMERO"), "A0");
    EXPECT_EQ(p.recNo(), 3);
    p.refresh();
    EXPECT_EQ(walk(p, "NUMERO"), QStringList({"B5", "B9", "A1", "A0"}));
    ASSERT_TRUE(p.locate("NUMERO", "A1"));
    EXPECT_EQ(p.recNo(), 2);
    p.edit();
    // In cursor order 7 would put A1 between B5 and B9, but a kept row does not move when edited:
    // it remains at position 2.
    p.setText("ORDEM", "7");
    p.post();
    EXPECT_EQ(p.recNo(), 2);
    stageOrder(p, "B1", 0, "1");  // still kept: the last entered is last
    ASSERT_TRUE(p.locate("NUMERO", "A0"));
    p.remove();
    EXPECT_EQ(walk(p, "NUMERO"), QStringList({"B5", "B9", "A1", "B1"}));

    // Releasing sorts the kept rows in with the rest by ORDEM: B1 with 1, B5 with 5, A1 with its
    // edited 7, B9 with 9.
    p.releaseAppended();
    EXPECT_EQ(walk(p, "NUMERO"), QStringList({"B1", "B5", "A1", "B9"}));
}

}  // namespace
