#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "data/cursor.h"
#include "data/declarations.h"
#include "data/errors.h"
#include "data/regional.h"
#include "data/tabelas.h"
#include "data/transaction.h"
#include "support/localeguard.h"
#include "support/testinstall.h"

using namespace rp;
using rp::test::LocaleGuard;

namespace {

void stageOrder(Cursor& pedidos, const QString& numero, double seq, const QString& ordem) {
    pedidos.append();
    pedidos.setText("NUMERO", numero);
    pedidos.setNumber("SEQ", seq);
    pedidos.setText("ORDEM", ordem);
    pedidos.post();
}

void stageItem(Cursor& itens, const QString& numero, double seq, const QString& produto) {
    itens.append();
    itens.setText("NUMERO", numero);
    itens.setNumber("SEQ", seq);
    itens.setText("PRODUTO", produto);
    itens.post();
}

QStringList walk(Cursor& c, const QString& field) {
    QStringList seen;
    for (c.first(); !c.eof(); c.next()) seen << c.text(field);
    return seen;
}

}  // namespace

TEST(Cursor, OrdersBySeqThenOrdemAsNumbers) {
    test::TestInstall inst;
    Cursor& p = inst.tabelas().Pedidos;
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

TEST(Cursor, MasterLinkShowsOnlyTheOrdersItemsAndFollows) {
    test::TestInstall inst;
    Tabelas& t = inst.tabelas();
    stageOrder(t.Pedidos, "000123", 0, "1");
    stageOrder(t.Pedidos, "000124", 0, "2");
    stageItem(t.Itens, "000123", 0, "P1");
    stageItem(t.Itens, "000123", 0, "P2");
    stageItem(t.Itens, "000123", 1, "OTHERSEQ");
    stageItem(t.Itens, "000124", 0, "P3");

    t.Pedidos.first();
    EXPECT_EQ(walk(t.Itens, "PRODUTO"), QStringList({"P1", "P2"}));
    EXPECT_EQ(t.Itens.recordCount(), 2);
    t.Pedidos.next();
    EXPECT_EQ(t.Itens.text("PRODUTO"), "P3") << "the detail moves to the first item of the new order";
    EXPECT_EQ(t.Itens.recordCount(), 1);
    // the unlinked item is stored all the same
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT COUNT(*) FROM Itens").toInt(), 4);
}

TEST(Cursor, FilterIsExactAndCaseSensitive) {
    test::TestInstall inst;
    Cursor& imp = inst.tabelas().Importa;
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
    EXPECT_THROW(imp.setFilter("TIPO LIKE 'P%'"), DatabaseError);
}

TEST(Cursor, LocateSeesOnlyTheRowsOfTheCurrentFilter) {
    test::TestInstall inst;
    Cursor& imp = inst.tabelas().Importa;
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
    imp.setFilter("TIPO='PED'");
    EXPECT_FALSE(imp.locate("TEXTO", "y"));
    imp.setFiltered(false);
    ASSERT_TRUE(imp.locate("TEXTO", "y"));
    EXPECT_EQ(imp.text("LINHA"), "2");
}

TEST(Cursor, LocateMissLeavesTheCursorWhereItWas) {
    test::TestInstall inst;
    Cursor& p = inst.tabelas().Pedidos;
    for (const char* n : {"000001", "000002", "000003"}) stageOrder(p, n, 0, n);
    p.first();
    p.next();
    EXPECT_FALSE(p.locate("NUMERO", "000009"));
    EXPECT_EQ(p.text("NUMERO"), "000002");
    EXPECT_FALSE(p.locate("NUMERO", "00000"));  // whole value only
    EXPECT_TRUE(p.locate("NUMERO", "000003"));
    EXPECT_EQ(p.recNo(), 2);
}

TEST(Cursor, DeleteMovesToFollowingOrPreviousRow) {
    test::TestInstall inst;
    Cursor& p = inst.tabelas().Pedidos;
    for (const char* n : {"A", "B", "C"}) stageOrder(p, n, 0, QString::number(n[0]));
    p.first();
    p.next();
    p.remove();  // B
    EXPECT_EQ(p.text("NUMERO"), "C");
    p.remove();  // C was the last: back to A
    EXPECT_EQ(p.text("NUMERO"), "A");
    p.remove();
    EXPECT_TRUE(p.eof());
    EXPECT_EQ(p.recordCount(), 0);
}

TEST(Cursor, PendingRowIsStoredWhenSetAndDroppedWhenNot) {
    test::TestInstall inst;
    Cursor& p = inst.tabelas().Pedidos;
    p.append();
    p.setText("NUMERO", "000001");
    p.first();  // moving away stores it
    EXPECT_EQ(p.recordCount(), 1);

    p.append();  // nothing set: dropped on the move
    p.first();
    EXPECT_EQ(p.recordCount(), 1);

    p.edit();
    p.setText("NUMERO", "000002");
    p.locate("NUMERO", "nada");  // a locate leaves the row too
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT NUMERO FROM Pedidos").toString(), "000002");

    p.append();
    p.setText("NUMERO", "000003");
    p.close();  // closing drops it
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT COUNT(*) FROM Pedidos").toInt(), 1);

    // An edit whose only value did not convert changed nothing: posting it stores nothing and fails nothing.
    p.open();
    p.first();
    p.edit();
    EXPECT_THROW(p.setText("DATA", "31/02/2026"), ConversionError);
    EXPECT_NO_THROW(p.post());
    EXPECT_EQ(p.state(), Cursor::State::Browse);
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT NUMERO FROM Pedidos").toString(), "000002");
}

TEST(Cursor, TextIsCutAndEmptyTextStoresNoValue) {
    test::TestInstall inst;
    Cursor& p = inst.tabelas().Pedidos;
    p.append();
    p.setText("NOMECLIENTE", QString(50, QChar('x')));
    p.setText("DATA", "");
    p.setText("VLTOTAL", "");
    p.setText("ORDEM", "");
    p.post();
    EXPECT_EQ(p.text("NOMECLIENTE").size(), 40);
    for (const char* f : {"DATA", "VLTOTAL", "ORDEM"}) {
        EXPECT_TRUE(p.isNull(f)) << f;
        EXPECT_EQ(p.text(f), "") << f;
    }
    EXPECT_TRUE(inst.scalar("RECEBER", "SELECT VLTOTAL IS NULL AND DATA IS NULL FROM Pedidos").toBool());
}

TEST(Cursor, ConversionsFollowTheRegionalSettings) {
    struct Case {
        QLocale locale;
        QString number, numberBack, date, bad;
    };
    const Case cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "   1234,5", "1234,5", "15/12/2026", "2.5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1234.5 ", "1234.5", "12/15/2026", "2,5"},
    };
    for (const Case& c : cases) {
        LocaleGuard guard(c.locale);
        test::TestInstall inst;
        Cursor& p = inst.tabelas().Pedidos;
        p.append();
        p.setText("VLTOTAL", c.number);
        p.setText("DATA", c.date);
        p.post();
        EXPECT_DOUBLE_EQ(p.number("VLTOTAL"), 1234.5);
        EXPECT_EQ(p.text("VLTOTAL"), c.numberBack);
        EXPECT_EQ(p.value("DATA").toDate(), QDate(2026, 12, 15));
        EXPECT_EQ(p.text("DATA"), c.date);
        EXPECT_EQ(inst.scalar("RECEBER", "SELECT DATA FROM Pedidos").toString(), "2026-12-15");
        p.edit();
        try {
            p.setText("VLTOTAL", c.bad);
            ADD_FAILURE() << "accepted " << c.bad.toStdString();
        } catch (const ConversionError& e) {
            EXPECT_EQ(
                e.text(),
                QString("'%1' não é um valor de ponto flutuante válido para o campo 'VLTOTAL'").arg(c.bad));
        }
        p.cancel();
    }
}

TEST(Cursor, ConversionFailureMessages) {
    test::TestInstall inst;
    Tabelas& t = inst.tabelas();
    t.Pedidos.append();
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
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
    t.Pedidos.cancel();

    t.Clientes.append();
    EXPECT_THROW(t.Clientes.setText("NUM_DEPEND", "dois"), ConversionError);
    t.Clientes.setText("ICM_IPI", "Verdadeiro");
    EXPECT_EQ(t.Clientes.text("ICM_IPI"), "Verdadeiro");
    t.Clientes.setText("CODIGO", "12A");
    try {
        (void)t.Clientes.integer("CODIGO");
        ADD_FAILURE();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.text(), "'12A' is not a valid integer value");
    }
    t.Clientes.cancel();
}

TEST(Cursor, FloatTextKeepsFifteenDigits) {
    test::TestInstall inst;
    Cursor& p = inst.tabelas().Pedidos;
    p.append();
    p.setNumber("VLTOTAL", 1234.5678901234);
    p.post();
    EXPECT_EQ(p.text("VLTOTAL"), "1234,5678901234");
    EXPECT_EQ(p.displayTextAt(0, "VLTOTAL"), "1.234,57");
}

TEST(Cursor, OpenChecksTablesFieldsKindsAndIndex) {
    struct Case {
        const char* sql;
        const char* mustName;
    };
    const Case cases[] = {
        {"DROP TABLE Acadfpgt", "Acadfpgt.db"},
        {"ALTER TABLE Acadprod DROP COLUMN PESO_LIQUI", "PESO_LIQUI"},
        {"DROP INDEX PRODUTO", "PRODUTO"},
    };
    for (const Case& c : cases) {
        test::TestInstall inst;
        inst.exec("RETAGUARDA", c.sql);
        try {
            inst.tabelas();
            ADD_FAILURE() << c.sql;
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(c.mustName)) << e.text().toStdString();
        }
    }
    test::TestInstall inst;
    inst.exec("RECEBER", "DROP TABLE Itens");
    inst.exec("RECEBER",
              "CREATE TABLE Itens (NUMERO TEXT, SEQ TEXT, PRODUTO TEXT, DESCRICAO TEXT, QUANTIDADE REAL,"
              " VL_UNITARIO REAL, PERC_DESC REAL, VL_DESC REAL, VL_BRUTO REAL, VL_TOTAL REAL, ESTOQUE TEXT,"
              " PRECO TEXT, TRANSMISSAO REAL)");
    EXPECT_THROW(inst.tabelas(), DatabaseError) << "SEQ stored as text is not a floating number";
}

// Installations made by earlier versions have these indexes: a new name
// would add a second index beside the old one, a missing one slows the locates.
TEST(Schema, CreatesTheIndexesExistingInstallationsHave) {
    struct Case {
        const char* database;
        const char* sql;
    };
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
        const QString name = QString::fromUtf8(db).contains('/') ? inst.path(db) : QString::fromUtf8(db);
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

TEST(Cursor, TableNamesMatchWithoutRegardToCase) {
    test::TestInstall inst;
    inst.exec("RETAGUARDA", "INSERT INTO Acadvend (CODIGO, NOME) VALUES ('000123', 'Ana')");
    Cursor v(decl::VendedoresRelatorio(), inst.databases());  // ACADVEND.DB
    v.open();
    EXPECT_TRUE(v.locate("CODIGO", "000123"));
    EXPECT_EQ(v.text("NOME"), "Ana");
}

TEST(Cursor, MissingDatabaseIsNeverCreated) {
    test::TestInstall inst;
    Cursor c(decl::WwtblClientes(), inst.databases());
    c.setDatabaseName(inst.path("empresas/nao-existe"));
    EXPECT_THROW(c.open(), DatabaseError);
    EXPECT_FALSE(QFileInfo::exists(inst.path("empresas/nao-existe")));
    // switching the database name is only allowed while closed
    const QString dir = inst.addCompany("empresas/e1");
    c.setDatabaseName(dir);
    c.open();
    EXPECT_THROW(c.setDatabaseName(inst.path("x")), DatabaseError);
}

TEST(Cursor, SharedConnectionSeesTheSameRows) {
    test::TestInstall inst;
    Tabelas& t = inst.tabelas();
    t.Clientes.append();
    t.Clientes.setText("CODIGO", "000001");
    t.Clientes.post();
    t.wwtbl_clientes.setDatabaseName(inst.databases().directoryOf("RETAGUARDA"));
    t.wwtbl_clientes.open();
    ASSERT_TRUE(t.wwtbl_clientes.locate("CODIGO", "000001"));
    EXPECT_EQ(&t.wwtbl_clientes.connection(), &t.Clientes.connection());
}

TEST(Cursor, RollbackRereadsTheRows) {
    test::TestInstall inst;
    Cursor& p = inst.tabelas().Pedidos;
    stageOrder(p, "KEEP", 0, "1");
    {
        Transaction tx(p.connection());
        stageOrder(p, "GONE", 0, "2");
        p.emptyTable();
        stageOrder(p, "GONE2", 0, "3");
        EXPECT_EQ(p.recordCount(), 1);
    }  // not committed
    EXPECT_EQ(walk(p, "NUMERO"), QStringList({"KEEP"}));
    {
        Transaction tx(p.connection());
        stageOrder(p, "NEW", 0, "2");
        tx.commit();
    }
    EXPECT_EQ(walk(p, "NUMERO"), QStringList({"KEEP", "NEW"}));
}

TEST(Cursor, LastAndLocateSeeRowsAddedByAnotherWriter) {
    test::TestInstall inst;
    Cursor& ps = inst.tabelas().PedidosSist;
    inst.exec("PEDIDOS", "INSERT INTO Acadpedd (CODIGO) VALUES ('000041')");
    ps.refresh();
    ps.last();
    EXPECT_EQ(ps.text("CODIGO"), "000041");
    EXPECT_EQ(ps.integer("CODIGO"), 41);
}

TEST(Cursor, FieldsReadAfterALocateFollowLaterWrites) {
    test::TestInstall inst;
    Cursor& p = inst.tabelas().Pedidos;
    for (const char* n : {"000001", "000002"}) stageOrder(p, n, 0, n);
    ASSERT_TRUE(p.locate("NUMERO", "000001"));
    EXPECT_EQ(p.text("ORDEM"), "1");
    p.edit();
    p.setText("ORDEM", "7");
    p.post();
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
             const QString pages =
                 inst.scalar("RECEBER", "SELECT page_count FROM pragma_page_count()").toString();
             pragma(inst, "PRAGMA max_page_count=" + pages.toLatin1());
         },
         "Não há espaço em disco", "database or disk is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestInstall inst;
        const QString file = QFileInfo(inst.path("dados/receber/banco.sqlite")).canonicalFilePath();
        c.breakIt(inst);
        QString text;
        try {
            Cursor pedidos(decl::Pedidos(), inst.databases());
            pedidos.open();
            for (int i = 0; i < 5000; ++i) stageOrder(pedidos, QString::number(i), 0, QString::number(i));
        } catch (const DatabaseError& e) {
            text = e.text();
        }
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.sentence))) << text.toStdString();
        EXPECT_GT(text.indexOf(QString::fromUtf8(c.library)), text.indexOf(QString::fromUtf8(c.sentence)))
            << text.toStdString();
    }
}
