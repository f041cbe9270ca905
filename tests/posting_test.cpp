// "Atualizar": staged orders posted into Acadpedd / PEDDITEM under new codes.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QSysInfo>
#include <QTextStream>
#include <chrono>
#include <functional>
#include <thread>
#include <tuple>

#include "app/cli/cli.h"
#include "data/backend/pglink.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/base/repcode.h"
#include "data/installation.h"
#include "data/journals/problemlist.h"
#include "data/journals/stagedset.h"
#include "data/tables/keyedlookup.h"
#include "fixtures/import/salesfixture.h"  // also the readable failures of the Qt values compared below
#include "import/importrun.h"
#include "posting/checkrun.h"
#include "posting/postingrun.h"
#include "support/localeguard.h"
#include "support/pgserver.h"
#include "support/testinstall.h"

namespace {

using Row = QVariantMap;
using rp::test::Backend;

// The same cases on a back office in SQLite files and on a PostgreSQL server
// (RECEBER is a local SQLite folder either way).
class PostingBase : public ::testing::Test {
public:
    // The derived fixture picks the backend, so the helpers below serve parameterised and
    // server-only tests alike.
    explicit PostingBase(Backend backend) : inst(backend) {}
    rp::test::TestInstall inst;
    // Gives each staged order the next ORDEM, so orders staged with the same SEQ are posted in the
    // order the test staged them. A test that passes its own ORDEM still uses up a number here.
    int nextOrdem_ = 1;

    // Builds the statement from the row itself. Names, marks and values are filled in one pass
    // over the map, so the nth mark always belongs to the nth value. The map runs in key order,
    // not in the order the test wrote the fields, and it must hold at least one field to give
    // valid SQL.
    void insert(const QString& alias, const QString& table, const Row& row) {
        QStringList cols, marks;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // Quoting keeps the names in their exact case on PostgreSQL, which folds unquoted
            // names to lower case.
            cols << QStringLiteral("\"%1\"").arg(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        inst.exec(alias,
                  QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                      .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                  values);
    }

    // A staged order with plausible values; extra overrides or adds fields.
    void stageOrder(const QString& numero, const Row& extra = {}, double seq = 0) {
        // The defaults describe an order that checks out once client 000123 and form 000002 exist,
        // apart from VLTOTAL, which has to match the items a test adds.
        Row row{{"NUMERO", numero},
                {"DATA", "2026-03-15"},
                {"HORA", "14:35"},
                {"CLIENTE", "000123"},
                {"NOMECLIENTE", "Mercado Bom Preço"},
                {"CIFFOB", "C"},
                {"FORMAPAGO", "000002"},
                {"NOMEFORMA", "Boleto"},
                {"TIPOPAGTO", "A prazo"},
                {"VLTOTAL", 150.75},
                {"SEQ", seq},
                {"ORDEM", nextOrdem_++},
                {"EMPRESA", "Empresa Um"},
                {"OBS1", "Entregar cedo"},
                {"CIDADE", "Campinas"}};
        // Overrides go in last, so a field in extra replaces the default of the same name and a
        // null QVariant blanks it.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) row[it.key()] = it.value();
        insert("RECEBER", "Pedidos", row);
    }

    // An item belongs to a staged order through both NUMERO and SEQ, so an item for an order
    // staged with seq 1 needs seq 1 here too.
    void stageItem(const QString& numero, const QString& produto, const Row& extra = {}, double seq = 0) {
        // The amounts agree with each other: 2 units at 10 give 20 gross, less 1 of discount gives
        // 19. Tests that check totals count on 19 per item.
        Row row{{"NUMERO", numero},   {"SEQ", seq},
                {"PRODUTO", produto}, {"DESCRICAO", "Item " + produto},
                {"QUANTIDADE", 2.0},  {"VL_UNITARIO", 10.0},
                {"PERC_DESC", 5.0},   {"VL_DESC", 1.0},
                {"VL_BRUTO", 20.0},   {"VL_TOTAL", 19.0},
                {"ESTOQUE", "01"},    {"PRECO", "1"},
                {"TRANSMISSAO", 7.0}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) row[it.key()] = it.value();
        insert("RECEBER", "Itens", row);
    }

    // The weights are per unit. Posting multiplies them by the item quantity, so 12 units of 0.5
    // net give 6.
    void addProduct(const QString& codigo, double pesoLiq = 1.0, double pesoBru = 1.5) {
        insert("RETAGUARDA", "Acadprod",
               {{"CODIGO", codigo},
                {"NOME", "Produto " + codigo},
                {"PESO_LIQUI", pesoLiq},
                {"PESO_BRUTO", pesoBru}});
    }

    // Writes straight to the order table without a journal row. Such an order moves the next code
    // on but never causes a staged order to be skipped.
    void addStoredOrder(const QString& codigo) {
        insert("PEDIDOS", "Acadpedd", {{"CODIGO", codigo}, {"TIPO", "Pedido"}});
    }

    // The rows of a query, each column under the name given for it.
    QList<Row> rows(const QString& alias, const QString& sql, const QStringList& names) {
        // Columns are matched to names by position, so names must follow the order of the SELECT
        // list. Keys chosen by the caller stay the same on both backends, whatever case the server
        // reports for a column.
        QList<Row> out;
        rp::Statement s(inst.databases().connection(alias), sql);
        s.forEachRow([&](const rp::Statement& row) {
            Row r;
            for (int i = 0; i < names.size(); ++i) r[names[i]] = row.column(i);
            out << r;
        });
        return out;
    }
    // Every column of a table, in the order its rows were stored.
    QList<Row> table(const QString& alias, const QString& name) {
        rp::Connection& c = inst.databases().connection(alias);
        // The name as the database stores it is needed because the SELECT below quotes it, and a
        // quoted name must match exactly on PostgreSQL.
        const QString stored = c.storedTableName(name);
        QStringList names, columns;
        for (const QString& column : c.storedColumnNames(stored)) {
            names << column;
            columns << QStringLiteral("\"%1\"").arg(column);
        }
        // Sorting by the row id column makes the list follow insertion, which lets tests check
        // posting order by index.
        return rows(alias,
                    QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3")
                        .arg(columns.join(QLatin1Char(',')), stored, c.rowIdColumn(stored)),
                    names);
    }
    QList<Row> orders() { return table("PEDIDOS", "Acadpedd"); }
    QList<Row> items() { return table("PEDIDOS", "PEDDITEM"); }
    // Keeps the stored order, so index 0 is the first item posted for that code.
    QList<Row> itemsOf(const QString& code) {
        QList<Row> out;
        for (const Row& r : items())
            if (r["PEDIDO"].toString() == code) out << r;
        return out;
    }
    Row orderByCode(const QString& code) {
        for (const Row& r : orders())
            if (r["CODIGO"].toString() == code) return r;
        // ASSERT macros need a void function, so this records the failure and returns an empty
        // row. The comparisons that follow then fail on null values instead of crashing.
        ADD_FAILURE() << "no order " << code.toStdString();
        return {};
    }
    // Both staging tables in one list, so a single comparison notices a changed, added or removed
    // row in either.
    QList<Row> staging() { return table("RECEBER", "Pedidos") + table("RECEBER", "Itens"); }

    // The fixtures go in through SQL: the cursors are opened (or re-read) afterwards.
    rp::PostingRun::Result post(const QString& representante = QStringLiteral("000001")) {
        rp::WindowCursors& t = inst.tabelas();
        inst.markStaged(rp::repcode::normalize(representante));
        for (rp::Cursor* c : {&t.Pedidos, &t.Itens, &t.Produtos, &t.PedidosSist, &t.ItensSist}) c->refresh();
        return rp::PostingRun(t.databases()).run(representante);
    }

    // Runs a posting that is expected to fail and returns the message. Only rp::Error is caught;
    // another exception type reaches the test framework and fails the test.
    std::string failureOf(const QString& representante = QStringLiteral("000001")) {
        try {
            post(representante);
        } catch (const rp::Error& e) {
            return e.text().toStdString();
        }
        // A run that succeeds gives a text no test looks for, so the caller's check fails and
        // shows that nothing went wrong.
        return "(no error)";
    }

    // A statement without parameters (DDL) on the database of an alias.
    void ddl(const QString& alias, const QString& sql) { inst.databases().connection(alias).exec(sql); }
    // A trigger that refuses to store the order of a code, in either dialect.
    void refuseOrder(const QString& code) {
        // PostgreSQL needs a function first and then a trigger that calls it, while SQLite holds
        // the whole rule in the trigger. Both objects have the fixed name recusa, so acceptOrders
        // must run before a second refusal can be set up.
        if (inst.postgres()) {
            ddl("PEDIDOS", QStringLiteral("CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                          "BEGIN IF NEW.\"CODIGO\" = '%1' THEN "
                                          "RAISE EXCEPTION 'pedido recusado pelo sistema'; END IF; "
                                          "RETURN NEW; END $$")
                               .arg(code));
            ddl("PEDIDOS",
                "CREATE TRIGGER recusa BEFORE INSERT ON \"Acadpedd\" "
                "FOR EACH ROW EXECUTE FUNCTION recusa()");
        } else {
            // RAISE(ABORT) undoes just the failing INSERT and leaves the transaction open, so rows
            // written earlier disappear only if the run itself rolls back. That is what the
            // failure tests check.
            ddl("PEDIDOS", QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON Acadpedd "
                                          "WHEN NEW.CODIGO = '%1' "
                                          "BEGIN SELECT RAISE(ABORT, 'pedido recusado pelo sistema'); END")
                               .arg(code));
        }
    }
    void acceptOrders() {
        if (inst.postgres()) {
            // The trigger goes before the function because PostgreSQL will not drop a function
            // that a trigger still depends on.
            ddl("PEDIDOS", "DROP TRIGGER recusa ON \"Acadpedd\"");
            ddl("PEDIDOS", "DROP FUNCTION recusa()");
        } else {
            ddl("PEDIDOS", "DROP TRIGGER recusa");
        }
    }
};

class PostingTest : public PostingBase, public ::testing::WithParamInterface<Backend> {
public:
    // GetParam is static, so it can be called here although PostingBase is constructed before the
    // parameter interface.
    PostingTest() : PostingBase(GetParam()) {}
};

// Each TEST_P of PostingTest runs once per backend, and the name generator puts the backend's name
// in the test name instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, PostingTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return std::string(rp::test::backendName(info.param)); });

TEST_P(PostingTest, CodesFollowTheLastStoredCodeInStagingOrder) {
    addStoredOrder("000007");
    addStoredOrder("000041");
    addProduct("P1");
    addProduct("P2");
    // Inserted out of staging order: SEQ first, then ORDEM as a number (9 before 10).
    stageOrder("900", {{"ORDEM", 1}}, 1);
    stageOrder("910", {{"ORDEM", 10}}, 0);
    stageOrder("909", {{"ORDEM", 9}}, 0);
    stageItem("900", "P1", {}, 1);
    stageItem("910", "P1");
    stageItem("910", "P2");
    stageItem("909", "P2");
    stageItem("909", "P1", {}, 1);  // another file's item with the same number: not this order's
    const QList<Row> stagedBefore = staging();

    const rp::PostingRun::Result result = post();

    EXPECT_EQ(result.orders, 3);
    EXPECT_EQ(result.firstCode, "000042");
    EXPECT_EQ(result.lastCode, "000044");
    ASSERT_EQ(orders().size(), 5);
    // Which staged order got which code shows in the items.
    EXPECT_EQ(itemsOf("000042").size(), 1);
    EXPECT_EQ(itemsOf("000042")[0]["COD_PRODUTO"], "P2");  // order 909
    ASSERT_EQ(itemsOf("000043").size(), 2);                // order 910
    EXPECT_EQ(itemsOf("000043")[0]["COD_PRODUTO"], "P1");
    EXPECT_EQ(itemsOf("000043")[1]["COD_PRODUTO"], "P2");
    ASSERT_EQ(itemsOf("000044").size(), 1);  // order 900, file 1
    EXPECT_EQ(itemsOf("000044")[0]["COD_PRODUTO"], "P1");
    EXPECT_EQ(items().size(), 4);

    // The staged rows stay as they were, and so does the orders cursor: the
    // grid shows the order the operator left it on.
    EXPECT_EQ(staging(), stagedBefore);
    EXPECT_FALSE(inst.tabelas().Pedidos.eof());
    EXPECT_EQ(inst.tabelas().Pedidos.recNo(), 0);
    // The run wrote past the order cursor; read again (as the window does
    // after a run), it shows what was stored.
    inst.tabelas().PedidosSist.reloadLater();
    EXPECT_EQ(inst.tabelas().PedidosSist.recordCount(), 5);
}

TEST_P(PostingTest, OrderRowCarriesTheStagedValues) {
    // Forty characters are staged for TIPOPAGTO so that the cut to 30 shows: the ten digits at the
    // end must be gone from TPAGTO.
    stageOrder("77", {{"TIPOPAGTO", QString(30, 'x') + "0123456789"}, {"VLTOTAL", QVariant()}});
    // Five digits are given to show the padding: VENDEDOR must hold six, 012345.
    const rp::PostingRun::Result result = post("12345");

    ASSERT_EQ(result.firstCode, "000001");  // empty Acadpedd
    const Row o = orderByCode("000001");
    EXPECT_EQ(o["TIPO"], "Pedido");
    EXPECT_EQ(o["DATA"], "2026-03-15");
    EXPECT_EQ(o["CLIENTE"], "000123");
    // The staged time, HORA, ends up in the CGC column.
    EXPECT_EQ(o["CGC"], "14:35");
    EXPECT_EQ(o["NOM_CLI"], "Mercado Bom Preço");
    EXPECT_EQ(o["VENDEDOR"], "012345");
    EXPECT_TRUE(o["VLR_TOTAL"].isNull());  // a blank total stays blank
    EXPECT_EQ(o["GERADO"], "Não");
    EXPECT_EQ(o["TPAGTO"], QString(30, 'x'));
    EXPECT_EQ(o["FORM_PAGTO"], "000002");
    EXPECT_EQ(o["OBS"], "Entregar cedo");
    EXPECT_EQ(o["UF"], "1");
    EXPECT_EQ(o["TELEFONE"], "Cli");
    // These columns must stay null rather than become empty text or zero. CIDADE is among them
    // even though the staged order has a city, so a staged column is not copied just because the
    // names match.
    for (const char* untouched :
         {"CARGA", "ENDERECO", "CIDADE", "CEP", "IE", "PER_DESC", "VL_DESC", "PER_ACRE", "VL_ACRE",
          "SERV_SOL", "SERV_EXE", "VLR_SERV", "NRO_NOTA", "SER_NOTA", "EMITIDO"})
        EXPECT_TRUE(o[untouched].isNull()) << untouched;
}

TEST_P(PostingTest, RemarkLinesJoinWithBareCarriageReturns) {
    struct Case {
        QStringList obs;  // OBS1..OBS6
        QString joined;
    };
    // A non-blank line after the first brings its own carriage return, and a blank line adds
    // nothing. A blank OBS1 therefore leaves a leading return before B, while blanks between A and
    // F collapse to a single one.
    const QList<Case> cases{
        {{"A", "", "B", "", "", ""}, "A\rB"}, {{"", "B", "", "", "", ""}, "\rB"},
        {{"", "", "", "", "", ""}, ""},       {{"1", "2", "3", "4", "5", "6"}, "1\r2\r3\r4\r5\r6"},
        {{"A", "", "", "", "", "F"}, "A\rF"},
    };
    for (int i = 0; i < cases.size(); ++i) {
        Row obs;
        for (int k = 0; k < 6; ++k) obs[QStringLiteral("OBS%1").arg(k + 1)] = cases[i].obs[k];
        // Orders are staged in case order into an empty order table, so case i receives code i +
        // 1. One posting covers all the cases, and the check below finds case 0 under 000001.
        stageOrder(QString::number(100 + i), obs);
    }
    post();
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(orderByCode(QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')))["OBS"].toString(),
                  cases[i].joined)
            << "case " << i;
}

// SEQ is the item's position among the staged items, not among the posted ones. Products A and C
// are known and B is not, so the posted items carry 1 and 3 with a gap where B was.
TEST_P(PostingTest, ItemsOfKnownProductsKeepTheirPositions) {
    addProduct("A", 0.5, 0.75);
    addProduct("C", 2, 3);
    stageOrder("1", {{"EMPRESA", "Filial Norte"}});
    // Expected from this row: weights of 12 x 0.5 = 6 net and 12 x 0.75 = 9 gross, and TBL_PRECO
    // holding the first two characters of ESTOQUE, 07.
    stageItem("1", "A", {{"QUANTIDADE", 12.0}, {"ESTOQUE", "07XYZ"}, {"VL_TOTAL", 99.5}});
    stageItem("1", "B");  // not in Acadprod
    stageItem("1", "C",
              {{"QUANTIDADE", QVariant()},
               {"VL_UNITARIO", QVariant()},
               {"PERC_DESC", QVariant()},
               {"VL_DESC", QVariant()},
               {"VL_TOTAL", QVariant()}});
    stageItem("1", "a");  // locate is case-sensitive
    stageOrder("2");      // nothing it sells is known
    stageItem("2", "X");
    stageOrder("3");
    stageItem("3", "C");

    const rp::PostingRun::Result result = post();
    EXPECT_EQ(result.orders, 3);
    // Order 2 is stored even though none of its items can be, so an unknown product drops the item
    // and not the order.
    EXPECT_EQ(orders().size(), 3);
    // The total is the staged VLTOTAL as it stands. It is not added up from the posted items,
    // which come to 99.5 here.
    EXPECT_EQ(orderByCode("000001")["VLR_TOTAL"].toDouble(), 150.75);

    const QList<Row> first = itemsOf("000001");
    // Stops the test if the count is wrong, since the code below indexes both elements.
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0]["SEQ"].toDouble(), 1);
    EXPECT_EQ(first[1]["SEQ"].toDouble(), 3);

    const Row& a = first[0];
    EXPECT_EQ(a["DESCRICAO"], "Item A");
    EXPECT_EQ(a["QUANTIDADE"].toDouble(), 12);
    EXPECT_EQ(a["VL_UNITARIO"].toDouble(), 10);
    EXPECT_EQ(a["PERC_DESC"].toDouble(), 5);
    EXPECT_EQ(a["VL_DESC"].toDouble(), 1);
    EXPECT_EQ(a["VL_TOTAL"].toDouble(), 99.5);
    // VL_PRODS repeats the item's VL_TOTAL.
    EXPECT_EQ(a["VL_PRODS"].toDouble(), 99.5);
    EXPECT_EQ(a["TBL_PRECO"], "07");
    EXPECT_EQ(a["PESO_LIQ"].toDouble(), 6);
    EXPECT_EQ(a["PESO_BRU"].toDouble(), 9);
    EXPECT_EQ(a["EMPRESA"], "Filial Norte");
    for (const char* untouched : {"CARGA", "PERC_IPI", "VL_IPI", "Per_item", "Des_item"})
        EXPECT_TRUE(a[untouched].isNull()) << untouched;

    // Blanks: the copied-as-is values stay blank, the plain numbers become 0.
    const Row& c = first[1];
    EXPECT_TRUE(c["QUANTIDADE"].isNull());
    EXPECT_TRUE(c["VL_UNITARIO"].isNull());
    for (const char* zero : {"PERC_DESC", "VL_DESC", "VL_TOTAL", "VL_PRODS", "PESO_LIQ", "PESO_BRU"}) {
        EXPECT_FALSE(c[zero].isNull()) << zero;
        EXPECT_EQ(c[zero].toDouble(), 0) << zero;
    }

    EXPECT_TRUE(itemsOf("000002").isEmpty());
    ASSERT_EQ(itemsOf("000003").size(), 1);
    // The default quantity of 2 times the net weight of 2 for product C.
    EXPECT_EQ(itemsOf("000003")[0]["PESO_LIQ"].toDouble(), 4);
}

// The region's number format on each backend.
class PostingLocaleTest : public PostingBase,
                          public ::testing::WithParamInterface<std::tuple<Backend, const char*>> {
public:
    PostingLocaleTest() : PostingBase(std::get<0>(GetParam())) {}
};

// Brazilian Portuguese writes a decimal comma and English a point, so a value that passed through
// localised text on its way to the database would change or fail in one of the two. The
// comparisons are exact on purpose: with a tolerance, lost digits would go unnoticed.
TEST_P(PostingLocaleTest, NumbersKeepTheirFullValue) {
    const QLocale locale(QString::fromLatin1(std::get<1>(GetParam())));
    rp::test::LocaleGuard guard(locale);
    const double fine = 1234.5678901234;
    const double tail = 0.1 + 0.2;  // 0.30000000000000004: the 15-digit text form would give 0.3
    // A net weight of 0.1 has no exact binary form, so the expected weight below is computed with
    // the same multiplication instead of being written out.
    addProduct("P", 0.1, 3.0);
    stageOrder("1", {{"VLTOTAL", fine}});
    stageOrder("2", {{"VLTOTAL", tail}});
    stageItem("1", "P",
              {{"QUANTIDADE", 2.5},
               {"VL_UNITARIO", fine},
               {"PERC_DESC", tail},
               {"VL_DESC", 1e-7},
               {"VL_TOTAL", 123456789.123}});
    post();

    EXPECT_EQ(orderByCode("000001")["VLR_TOTAL"].toDouble(), fine);
    EXPECT_EQ(orderByCode("000002")["VLR_TOTAL"].toDouble(), tail);
    // Dates must keep the year-month-day form whatever the region's own date format is.
    EXPECT_EQ(orderByCode("000001")["DATA"], "2026-03-15");
    const QList<Row> item = itemsOf("000001");
    ASSERT_EQ(item.size(), 1);
    EXPECT_EQ(item[0]["QUANTIDADE"].toDouble(), 2.5);
    EXPECT_EQ(item[0]["VL_UNITARIO"].toDouble(), fine);
    EXPECT_EQ(item[0]["PERC_DESC"].toDouble(), tail);
    EXPECT_EQ(item[0]["VL_DESC"].toDouble(), 1e-7);
    EXPECT_EQ(item[0]["VL_TOTAL"].toDouble(), 123456789.123);
    EXPECT_EQ(item[0]["VL_PRODS"].toDouble(), 123456789.123);
    EXPECT_EQ(item[0]["PESO_LIQ"].toDouble(), 2.5 * 0.1);
    EXPECT_EQ(item[0]["PESO_BRU"].toDouble(), 7.5);
}

// Two backends times two regions give four runs of each test in this suite.
INSTANTIATE_TEST_SUITE_P(Regions, PostingLocaleTest,
                         ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::Postgres),
                                            ::testing::Values("pt_BR", "en_US")),
                         [](const auto& info) {
                             return std::string(rp::test::backendName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param);
                         });

TEST_P(PostingTest, VendedorIsTheBoxReadAsANumber) {
    const QStringList boxes{"12345", "012345", " 12345"};
    for (const QString& box : boxes) {
        stageOrder(box);
        inst.exec("RECEBER", "DELETE FROM RP_LOTE");  // each import records the code as typed
        post(box);
    }
    const QList<Row> all = orders();
    ASSERT_EQ(all.size(), 3);  // each run posts the order staged since: the others are in the journal
    for (const Row& o : all) EXPECT_EQ(o["VENDEDOR"], "012345");
}

TEST_P(PostingTest, NoStagedOrderPostsNothing) {
    addStoredOrder("000041");
    const rp::PostingRun::Result result = post("12A");  // the box is only read for an order
    EXPECT_EQ(result.orders, 0);
    EXPECT_TRUE(result.firstCode.isEmpty());
    EXPECT_EQ(orders().size(), 1);
    EXPECT_TRUE(items().isEmpty());
}

// Next code: one more than the greatest stored code; the last row in
// CODIGO;CARGA order must be an integer; nothing past 999999.
TEST_P(PostingTest, NextCodeCases) {
    // One row of the table: the codes already stored, how many orders to stage, and either the
    // first code expected or a piece of the error.
    struct Case {
        QStringList stored;
        int staged;
        QString firstCode;  // empty: the run must fail
        std::string error;  // part of the message
    };
    // Two rules meet here. The row that sorts last as text must be an integer, so ABC stops the
    // run even with no order staged. The next code then comes from the greatest value among the
    // integers, so 99999 and 100000 give 100001. From 999998 one order still fits as 999999, but
    // two would need 1000000 and the whole run is refused.
    const QList<Case> cases{
        {{}, 1, "000001", ""},
        {{"000041"}, 2, "000042", ""},
        {{"99999", "100000"}, 1, "100001", ""},   // "99999" sorts last but is not the highest
        {{"000041", "00001X"}, 1, "000042", ""},  // not an integer, not last: left out
        {{"000041", " 000050"}, 1, "000051", ""},
        {{"000041", "ABC"}, 1, "", "'ABC' is not a valid integer value"},
        {{"000041", "ABC"}, 0, "", "'ABC' is not a valid integer value"},
        {{"999998"}, 1, "999999", ""},
        {{"999998"}, 2, "", "acima de 999999"},
        {{"999999"}, 1, "", "acima de 999999"},
        {{"9", "12345678901234567890123"}, 1, "", "acima de 999999"},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Adds the case index to any failure inside the loop, since the cases have no names.
        SCOPED_TRACE(i);
        inst.exec("PEDIDOS", "DELETE FROM \"Acadpedd\"");
        // The journal has to be emptied as well. The cases reuse order numbers from 1 up, and rows
        // left from an earlier case would make the run skip them as already posted.
        inst.exec("PEDIDOS", "DELETE FROM RP_PEDIDOS_ATUALIZADOS");
        inst.exec("RECEBER", "DELETE FROM \"Pedidos\"");
        for (const QString& code : c.stored) addStoredOrder(code);
        for (int k = 0; k < c.staged; ++k) stageOrder(QString::number(k + 1));
        const QList<Row> before = orders();
        if (c.firstCode.isEmpty()) {
            const std::string error = failureOf();
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // Holds even for 999998 with two orders, where the first would have had a free code: a
            // refused run stores none of them.
            EXPECT_EQ(orders(), before);
        } else {
            const rp::PostingRun::Result result = post();
            EXPECT_EQ(result.firstCode, c.firstCode);
            EXPECT_EQ(orders().size(), before.size() + c.staged);
        }
    }
}

TEST_P(PostingTest, ARepresentanteThatIsNotANumberPostsNothing) {
    addProduct("P");
    stageOrder("1");
    stageItem("1", "P");
    // Called directly, the run quotes the text as given. The command line pads it first, so its
    // message for the same input shows 00012A.
    EXPECT_EQ(failureOf("12A"), "'12A' is not a valid integer value");
    EXPECT_TRUE(orders().isEmpty());
    EXPECT_TRUE(items().isEmpty());
}

// A refusal on the third order takes back the first two as well, and a
// second run afterwards posts each order once.
TEST_P(PostingTest, AFailurePartWayLeavesTheOrderTablesAsTheyWere) {
    addStoredOrder("000041");
    // An item that was there before the run, to show that undoing a failed run removes its own
    // rows and nothing else.
    insert("PEDIDOS", "PEDDITEM", {{"PEDIDO", "000041"}, {"COD_PRODUTO", "P"}, {"SEQ", 1.0}});
    addProduct("P");
    for (const char* n : {"1", "2", "3", "4"}) {
        stageOrder(n);
        stageItem(n, "P");
        stageItem(n, "P");
    }
    // With 000041 stored, the third staged order is the one that gets 000044, so two orders and
    // their items are already written when the refusal comes.
    refuseOrder("000044");
    const QList<Row> ordersBefore = orders(), itemsBefore = items();

    EXPECT_NE(failureOf().find("pedido recusado pelo sistema"), std::string::npos);
    EXPECT_EQ(orders(), ordersBefore);
    EXPECT_EQ(items(), itemsBefore);
    // The cursor must agree with the table after a failure too, showing the one stored order and
    // none of the undone ones.
    EXPECT_EQ(inst.tabelas().PedidosSist.recordCount(), 1);

    acceptOrders();
    const rp::PostingRun::Result result = post();
    // The failed run used up no code: the retry starts again at 000042.
    EXPECT_EQ(result.firstCode, "000042");
    EXPECT_EQ(result.lastCode, "000045");
    EXPECT_EQ(orders().size(), 5);
    // The one earlier item plus two for each of the four orders.
    EXPECT_EQ(items().size(), 1 + 8);
    for (const char* code : {"000042", "000043", "000044", "000045"})
        EXPECT_EQ(itemsOf(code).size(), 2) << code;
}

// The command line: the code as typed, normalised like the box.
class CliContext : public rp::cli::Context {
public:
    explicit CliContext(rp::WindowCursors& t) : tabelas_(t), out_(&outText), err_(&errText) {}
    rp::Settings& settings() override { throw std::logic_error("settings not used"); }
    rp::WindowCursors& tabelas() override { return tabelas_; }
    QTextStream& out() override { return out_; }
    QTextStream& err() override { return err_; }
    QString outText, errText;

private:
    rp::WindowCursors& tabelas_;
    QTextStream out_, err_;
};

TEST_P(PostingTest, CommandLine) {
    addStoredOrder("000041");
    stageOrder("1");
    stageOrder("2");
    rp::WindowCursors& t = inst.tabelas();
    for (rp::Cursor* c : {&t.Pedidos, &t.PedidosSist}) c->refresh();

    CliContext usage(t);
    EXPECT_EQ(rp::cli::runCommand(usage, "atualizar", {}), 2);
    EXPECT_FALSE(usage.errText.isEmpty());
    CliContext empty(t);
    EXPECT_EQ(rp::cli::runCommand(empty, "atualizar", {""}), 2);
    EXPECT_TRUE(empty.errText.startsWith("Vendedor Não Informado!\nUso: ")) << empty.errText.toStdString();
    CliContext bad(t);
    inst.markStaged("00012A");  // staged by "gerar 12A": not a number to post under
    EXPECT_EQ(rp::cli::runCommand(bad, "atualizar", {"12A"}), 1);
    EXPECT_EQ(bad.errText.trimmed(), "'00012A' is not a valid integer value");
    EXPECT_EQ(orders().size(), 1);
    inst.exec("RECEBER", "DELETE FROM RP_LOTE");
    inst.markStaged("000012");

    CliContext ok(t);
    EXPECT_EQ(rp::cli::runCommand(ok, "atualizar", {"12"}), 0);
    EXPECT_TRUE(ok.errText.isEmpty()) << ok.errText.toStdString();
    // The problems come first (these orders have no items), then the outcome.
    EXPECT_TRUE(ok.outText.contains("Pedido 1: sem itens\n")) << ok.outText.toStdString();
    EXPECT_TRUE(ok.outText.contains("\nAtualização Concluida!\n2 pedidos atualizados: 000042 a 000043\n"))
        << ok.outText.toStdString();
    EXPECT_TRUE(ok.outText.contains("000042")) << ok.outText.toStdString();
    EXPECT_TRUE(ok.outText.contains("000043")) << ok.outText.toStdString();
    EXPECT_EQ(orderByCode("000043")["VENDEDOR"], "000012");
}

// The posting journal: which device order became which code, and no order posted twice.
TEST_P(PostingTest, PostingTwicePostsOnceAndListsTheSkippedOrders) {
    addStoredOrder("000041");
    addProduct("P");
    stageOrder("000501");
    stageItem("000501", "P");
    stageOrder("000502", {{"DATA", QVariant()}});  // a blank date equals a blank date
    stageItem("000502", "P");

    const rp::PostingRun::Result first = post("123");
    EXPECT_EQ(first.orders, 2);
    EXPECT_TRUE(first.skipped.isEmpty());
    EXPECT_EQ(first.execucao, 1);
    const QList<Row> journal = rows(
        "PEDIDOS",
        "SELECT EXECUCAO, VENDEDOR, NUMERO, DATA, CLIENTE, CODIGO FROM RP_PEDIDOS_ATUALIZADOS ORDER BY ID",
        {"EXECUCAO", "VENDEDOR", "NUMERO", "DATA", "CLIENTE", "CODIGO"});
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(journal[0], (Row{{"EXECUCAO", 1},
                               {"VENDEDOR", "000123"},
                               {"NUMERO", "000501"},
                               {"DATA", "2026-03-15"},
                               {"CLIENTE", "000123"},
                               {"CODIGO", "000042"}}));
    EXPECT_EQ(journal[1]["DATA"], "");
    EXPECT_EQ(journal[1]["CODIGO"], "000043");

    rp::test::LocaleGuard locale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const rp::PostingRun::Result second = post("000123");
    EXPECT_EQ(second.orders, 0);
    EXPECT_TRUE(second.firstCode.isEmpty());
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(second.skipped, QStringList({"Pedido 000501 já atualizado como 000042 em " + today,
                                           "Pedido 000502 já atualizado como 000043 em " + today}));
    EXPECT_EQ(orders().size(), 3);
    EXPECT_EQ(items().size(), 2);

    // Another client makes it another order: the device sent it so, and only that one goes.
    stageOrder("000502", {{"DATA", QVariant()}, {"CLIENTE", "000999"}}, 1);
    stageItem("000502", "P", {}, 1);
    const rp::PostingRun::Result third = post("000123");
    EXPECT_EQ(third.orders, 1);
    EXPECT_EQ(third.firstCode, "000044");
    EXPECT_EQ(third.execucao, 2);
    EXPECT_EQ(third.skipped.size(), 2);
    // The same rep under another rep's code is another rep: nothing is skipped for 000124.
    inst.exec("RECEBER", "DELETE FROM RP_LOTE");
    EXPECT_EQ(post("000124").orders, 3);
}

// An order staged twice in one staged set (the device sent it in two files)
// is posted once, whether its copy comes in the same batch of orders or in a
// later one; an order posted by an earlier run is still told apart, and the
// check says "already posted" of that one only.
TEST_P(PostingTest, AnOrderStagedTwiceIsPostedOnceWhereverTheBatchesEnd) {
    struct Fresh : PostingBase {
        using PostingBase::PostingBase;
        void TestBody() override {}
    };
    // Listed in SEQ;ORDEM order: 000501, 000502, 000503, 000501 again, 000502 again.
    struct Case {
        int batch;
        const char* where;
    };
    const QVector<Case> cases{
        {1, "every order a batch of its own"},
        {2, "each copy in another batch than the first"},
        {4, "one copy in the same batch, one in the next"},
        {500, "all in one batch"},
    };
    rp::test::LocaleGuard locale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Fresh t(GetParam());
        t.addProduct("P");
        t.insert("RETAGUARDA", "Acadclie", {{"CODIGO", "000123"}});
        t.insert("RETAGUARDA", "Acadfpgt", {{"CODIGO", "000002"}});
        // 000503 is posted by an earlier run, then staged again with the copies.
        t.stageOrder("000503", {{"VLTOTAL", 19.0}});
        t.stageItem("000503", "P");
        ASSERT_EQ(t.post("000123").orders, 1);
        t.inst.exec("RECEBER", "DELETE FROM Itens");
        t.inst.exec("RECEBER", "DELETE FROM Pedidos");
        t.inst.exec("RECEBER", "DELETE FROM RP_PEDIDOS_ORIGEM");
        for (const char* n : {"000501", "000502", "000503"}) {
            t.stageOrder(n, {{"VLTOTAL", 19.0}});
            t.stageItem(n, "P");
        }
        for (const char* n : {"000501", "000502"}) {
            t.stageOrder(n, {{"VLTOTAL", 19.0}}, 1);
            t.stageItem(n, "P", {}, 1);
        }
        rp::WindowCursors& tabelas = t.inst.tabelas();
        t.inst.markStaged("000123");
        for (rp::Cursor* cursor : {&tabelas.Pedidos, &tabelas.Itens, &tabelas.PedidosSist}) cursor->refresh();
        rp::CheckRun check(tabelas.databases());
        rp::PostingRun run(tabelas.databases());
        run.setCheck(&check);
        run.setOnlyClean(true);
        run.setBatchSize(c.batch);
        const rp::PostingRun::Result result = run.run("000123");

        EXPECT_EQ(result.orders, 2);
        EXPECT_EQ(result.firstCode, "000002");
        EXPECT_EQ(result.lastCode, "000003");
        EXPECT_TRUE(result.held.isEmpty()) << result.held.join(", ").toStdString();
        EXPECT_EQ(result.skipped, QStringList({"Pedido 000503 já atualizado como 000001 em " + today,
                                               "Pedido 000501 já atualizado como 000002 em " + today,
                                               "Pedido 000502 já atualizado como 000003 em " + today}));
        const QList<Row> journal =
            t.rows("PEDIDOS", "SELECT NUMERO, CODIGO, EXECUCAO FROM RP_PEDIDOS_ATUALIZADOS ORDER BY ID",
                   {"NUMERO", "CODIGO", "EXECUCAO"});
        QStringList posted;
        for (const Row& r : journal)
            posted << r["NUMERO"].toString() + "=" + r["CODIGO"].toString() + "/" + r["EXECUCAO"].toString();
        EXPECT_EQ(posted, QStringList({"000503=000001/1", "000501=000002/2", "000502=000003/2"}));
        EXPECT_EQ(t.orders().size(), 3);
        EXPECT_EQ(t.items().size(), 3);
        // Only the order of the earlier run is a problem for the check; the
        // copies are this run's own business.
        QStringList problems;
        for (const rp::Problema& p : check.problemas()) problems << p.texto;
        EXPECT_EQ(problems, QStringList({"Pedido 000503 já atualizado como 000001 em " + today}));
    }
}

TEST_P(PostingTest, AFailedPostingKeepsNoJournalRowAndTheJournalSurvivesARestart) {
    addProduct("P");
    for (const char* n : {"1", "2", "3"}) {
        stageOrder(n);
        stageItem(n, "P");
    }
    refuseOrder("000003");
    EXPECT_NE(failureOf().find("pedido recusado"), std::string::npos);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 0);
    acceptOrders();
    EXPECT_EQ(post().orders, 3);

    // A program started afresh on the same installation sees what was posted.
    rp::DatabaseRegistry databases(inst.locations(), inst.folder());
    rp::WindowCursors restarted(databases);
    restarted.openAtStart();
    const rp::PostingRun::Result again = rp::PostingRun(restarted.databases()).run("000001");
    EXPECT_EQ(again.orders, 0);
    EXPECT_EQ(again.skipped.size(), 3);
    EXPECT_EQ(orders().size(), 3);
}

TEST_P(PostingTest, AnotherRepsStagedOrdersAreRefused) {
    addProduct("P");
    stageOrder("1");
    stageItem("1", "P");
    rp::stagedset::setOwner(inst.databases().connection("RECEBER"), "000007");
    const std::string failure = failureOf("000123");
    EXPECT_NE(failure.find("Os pedidos recebidos são do vendedor 000007, não do vendedor 000123"),
              std::string::npos)
        << failure;
    EXPECT_TRUE(orders().isEmpty());
    CliContext ctx(inst.tabelas());
    EXPECT_EQ(rp::cli::runCommand(ctx, "verificar", {"123"}), 1);
    EXPECT_TRUE(ctx.errText.contains("vendedor 000007")) << ctx.errText.toStdString();
    EXPECT_EQ(post("7").orders, 1);
}

TEST_P(PostingTest, RepCodesThatAreBlankOrTooLongAreBadUsage) {
    stageOrder("1");
    for (const char* code : {" ", "      ", "1234567"}) {
        CliContext ctx(inst.tabelas());
        EXPECT_EQ(rp::cli::runCommand(ctx, "atualizar", {code}), 2) << code;
        EXPECT_TRUE(ctx.errText.contains("Código de vendedor inválido")) << ctx.errText.toStdString();
        CliContext check(inst.tabelas());
        EXPECT_EQ(rp::cli::runCommand(check, "verificar", {code}), 2) << code;
    }
    EXPECT_TRUE(orders().isEmpty());
}

// verificar: every kind of problem, each order on its own; exit 3 when any is found.
TEST_P(PostingTest, VerificarFindsEachProblemKind) {
    using Tipo = rp::Problema::Tipo;
    struct Case {
        const char* name;
        std::function<void(PostingBase&)> stage;
        QVector<Tipo> expected;
    };
    auto clean = [](PostingBase& t, Row extra = {}) {
        if (!extra.contains("VLTOTAL")) extra["VLTOTAL"] = 38.0;  // two items of 19
        t.stageOrder("000900", extra);
        t.stageItem("000900", "P");
        t.stageItem("000900", "P");
    };
    const QVector<Case> cases{
        {"clean", [&](PostingBase& t) { clean(t); }, {}},
        {"a cent is within",
         [&](PostingBase& t) {
             clean(t, {{"VLTOTAL", 38.01}});
         },
         {}},
        {"total off",
         [&](PostingBase& t) {
             clean(t, {{"VLTOTAL", 38.02}});
         },
         {Tipo::TotalDiferente}},
        {"unknown product",
         [&](PostingBase& t) {
             t.stageOrder("000900", {{"VLTOTAL", 38.0}});
             t.stageItem("000900", "P");
             t.stageItem("000900", "XX");
         },
         {Tipo::ProdutoDesconhecido}},
        {"no item posted",
         [&](PostingBase& t) {
             t.stageOrder("000900", {{"VLTOTAL", 19.0}});
             t.stageItem("000900", "XX");
         },
         {Tipo::ProdutoDesconhecido, Tipo::NenhumItem}},
        // The device's arithmetic: 3 × 10,00 = 30,00, less 5 % = 28,50, not the 19,00 stored.
        {"item total off",
         [&](PostingBase& t) {
             t.stageOrder("000900", {{"VLTOTAL", 38.0}});
             t.stageItem("000900", "P");
             t.stageItem("000900", "P", {{"QUANTIDADE", 3.0}});
         },
         {Tipo::TotalItemDiferente}},
        // Each step rounds to cents: 3 × 3,335 = 10,005 → 10,01; 10 % of it 1,001 → 1,00.
        {"item total rounded as the device does",
         [&](PostingBase& t) {
             t.stageOrder("000900", {{"VLTOTAL", 28.01}});
             t.stageItem("000900", "P");
             t.stageItem(
                 "000900", "P",
                 {{"QUANTIDADE", 3.0}, {"VL_UNITARIO", 3.335}, {"PERC_DESC", 10.0}, {"VL_TOTAL", 9.01}});
         },
         {}},
        {"unknown form",
         [&](PostingBase& t) {
             clean(t, {{"FORMAPAGO", "000077"}});
         },
         {Tipo::FormaDesconhecida}},
        {"unknown client",
         [&](PostingBase& t) {
             clean(t, {{"CLIENTE", "000077"}});
         },
         {Tipo::ClienteDesconhecido}},
        {"already posted",
         [&](PostingBase& t) {
             clean(t, {{"FORMAPAGO", "000077"}});
             t.post("000123");
         },
         {Tipo::JaAtualizado}},
    };
    struct Fresh : PostingBase {
        using PostingBase::PostingBase;
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t(GetParam());
        t.addProduct("P");
        t.insert("RETAGUARDA", "Acadclie", {{"CODIGO", "000123"}});
        t.insert("RETAGUARDA", "Acadfpgt", {{"CODIGO", "000002"}});
        c.stage(t);
        t.inst.markStaged("000123");
        rp::WindowCursors& tabelas = t.inst.tabelas();
        for (rp::Cursor* cur : {&tabelas.Pedidos, &tabelas.Itens}) cur->refresh();
        const QVector<rp::Problema> found = rp::CheckRun(tabelas.databases()).run("000123");
        QVector<Tipo> kinds;
        for (const rp::Problema& p : found) {
            kinds << p.tipo;
            EXPECT_EQ(p.pedido, 0) << c.name;
            EXPECT_TRUE(p.texto.contains("000900")) << c.name << ": " << p.texto.toStdString();
        }
        EXPECT_EQ(kinds, c.expected) << c.name;
        CliContext ctx(tabelas);
        EXPECT_EQ(rp::cli::runCommand(ctx, "verificar", {"123"}), c.expected.isEmpty() ? 0 : 3) << c.name;
        EXPECT_EQ(ctx.outText.count('\n'), c.expected.size() + 1) << c.name << ctx.outText.toStdString();
    }
}

// The same order sent again, as the office gets it: from a sales file,
// imported and posted, then another file imported. Only the rep, the device's
// order number, the order date and the client all alike make it the order
// already posted; any one of them different is another order, which the check
// must not report and the posting must not skip.
TEST_P(PostingTest, AnOrderIsTheOnePostedOnlyWhenRepNumberDateAndClientAllMatch) {
    const QString produto = QStringLiteral("PRODUTO-1").leftJustified(20);  // as the item field holds it
    struct Case {
        const char* name;
        QString vendedor, numero, data, cliente;
        bool same;
    };
    const QVector<Case> cases{
        {"the same order", "000123", "000501", "15/12/2026", "C00001", true},
        {"another date", "000123", "000501", "16/12/2026", "C00001", false},
        {"another device number", "000123", "000502", "15/12/2026", "C00001", false},
        {"another client", "000123", "000501", "15/12/2026", "C00002", false},
        {"another rep", "000124", "000501", "15/12/2026", "C00001", false},
    };
    struct Fresh : PostingBase {
        using PostingBase::PostingBase;
        void TestBody() override {}
    };
    rp::test::LocaleGuard locale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh t(GetParam());
        t.addProduct(produto);
        for (const char* cliente : {"C00001", "C00002"})
            t.insert("RETAGUARDA", "Acadclie", {{"CODIGO", cliente}});
        t.insert("RETAGUARDA", "Acadfpgt", {{"CODIGO", "F00001"}});
        rp::WindowCursors& tabelas = t.inst.tabelas();
        const auto import = [&](const QString& vendedor, const QString& numero, const QString& data,
                                const QString& cliente) {
            const QString work = t.inst.workFolder();
            rp::test::writeSalesFile(QDir(work).filePath("VENDAS" + vendedor + ".txt"),
                                     {rp::test::ped(numero, cliente, "F00001", "1", data, "20,00"),
                                      rp::test::ite(numero, produto, "2", "20,00")});
            ASSERT_TRUE(rp::ImportRun(tabelas.databases(), work, {}).run(vendedor));
        };

        import("000123", "000501", "15/12/2026", "C00001");
        ASSERT_EQ(t.post("000123").firstCode, "000001");
        import(c.vendedor, c.numero, c.data, c.cliente);

        CliContext check(tabelas);
        EXPECT_EQ(rp::cli::runCommand(check, "verificar", {c.vendedor}), c.same ? 3 : 0)
            << check.outText.toStdString();
        EXPECT_EQ(check.outText.contains(" já atualizado como 000001"), c.same)
            << check.outText.toStdString();

        CliContext posting(tabelas);
        EXPECT_EQ(rp::cli::runCommand(posting, "atualizar", {c.vendedor}), 0)
            << posting.errText.toStdString();
        const QString outcome = c.same ? "Pedido 000501 já atualizado como 000001 em " + today +
                                             "\nAtualização Concluida!\nNenhum pedido atualizado.\n"
                                       : "Atualização Concluida!\n1 pedido atualizado: 000002\n";
        EXPECT_TRUE(posting.outText.endsWith(outcome)) << posting.outText.toStdString();
        EXPECT_EQ(t.orders().size(), c.same ? 1 : 2);
        EXPECT_EQ(t.items().size(), c.same ? 1 : 2);
    }
}

// A back office's own triggers, views and rules see a posting as SQLite
// shows it: every order's items are stored before the order, and the order
// before its journal row, wherever the bulk batches end (small ones here;
// remarks of varied lengths move each batch's end within an order's rows).
// On the server the order table, having a rule, is written through a session
// table and an INSERT; the items and the journal, without one, by COPY
// straight into them: both ways keep the order.
TEST_P(PostingTest, BackOfficeTriggersSeeEachOrderAfterItsItemsAcrossBatches) {
    struct SmallBatches {
        SmallBatches() { rp::PgLink::setBatchBytes(8 * 1024); }
        ~SmallBatches() { rp::PgLink::setBatchBytes(size_t(4) << 20); }
    } smallBatches;
    addProduct("P");
    QMap<QString, int> itemCount;  // by staged number
    for (int n = 1; n <= 150; ++n) {
        const QString numero = QString::number(n);
        stageOrder(numero, {{"OBS1", QString((n * 7) % 41, QLatin1Char('a'))},
                            {"OBS2", QString((n * 13) % 41, QLatin1Char('b'))},
                            {"OBS5", QString((n * 29) % 41, QLatin1Char('c'))}});
        itemCount[numero] = 1 + n % 4;
        for (int i = 0; i < itemCount[numero]; ++i) stageItem(numero, "P");
    }
    ddl("PEDIDOS", "CREATE TABLE vistos (tabela TEXT, codigo TEXT, itens INTEGER, pedidos INTEGER)");
    if (inst.postgres()) {
        ddl("PEDIDOS", "CREATE VIEW pedidos_vista AS SELECT \"CODIGO\" FROM \"Acadpedd\"");
        ddl("PEDIDOS",
            "CREATE FUNCTION ve_pedido() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "INSERT INTO vistos VALUES ('pedido', NEW.\"CODIGO\", "
            "(SELECT count(*) FROM \"PEDDITEM\" WHERE \"PEDIDO\" = NEW.\"CODIGO\"), 0); RETURN NEW; END $$");
        ddl("PEDIDOS",
            "CREATE TRIGGER ve_pedido BEFORE INSERT ON \"Acadpedd\" FOR EACH ROW EXECUTE FUNCTION "
            "ve_pedido()");
        ddl("PEDIDOS",
            "CREATE FUNCTION ve_diario() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "INSERT INTO vistos VALUES ('diario', NEW.codigo, 0, "
            "(SELECT count(*) FROM pedidos_vista WHERE \"CODIGO\" = NEW.codigo)); RETURN NEW; END $$");
        ddl("PEDIDOS",
            "CREATE TRIGGER ve_diario BEFORE INSERT ON rp_pedidos_atualizados "
            "FOR EACH ROW EXECUTE FUNCTION ve_diario()");
        ddl("PEDIDOS",
            "CREATE RULE regra AS ON INSERT TO \"Acadpedd\" "
            "DO ALSO INSERT INTO vistos VALUES ('regra', NEW.\"CODIGO\", 0, 0)");
        // One count per statement that stores items: how many batches went.
        ddl("PEDIDOS", "CREATE SEQUENCE lotes_itens");
        ddl("PEDIDOS",
            "CREATE FUNCTION conta_lote() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "PERFORM nextval('lotes_itens'); RETURN NULL; END $$");
        ddl("PEDIDOS",
            "CREATE TRIGGER conta_lote AFTER INSERT ON \"PEDDITEM\" "
            "FOR EACH STATEMENT EXECUTE FUNCTION conta_lote()");
    } else {
        ddl("PEDIDOS", "CREATE VIEW pedidos_vista AS SELECT CODIGO FROM Acadpedd");
        ddl("PEDIDOS",
            "CREATE TRIGGER ve_pedido BEFORE INSERT ON Acadpedd BEGIN "
            "INSERT INTO vistos VALUES ('pedido', NEW.CODIGO, "
            "(SELECT count(*) FROM PEDDITEM WHERE PEDIDO = NEW.CODIGO), 0); END");
        ddl("PEDIDOS",
            "CREATE TRIGGER ve_diario BEFORE INSERT ON RP_PEDIDOS_ATUALIZADOS BEGIN "
            "INSERT INTO vistos VALUES ('diario', NEW.CODIGO, 0, "
            "(SELECT count(*) FROM pedidos_vista WHERE CODIGO = NEW.CODIGO)); END");
    }

    const rp::PostingRun::Result result = post();
    ASSERT_EQ(result.orders, 150);
    QMap<QString, int> itemsSeen, ordersSeen, ruleFired;
    for (const Row& r : rows("PEDIDOS", "SELECT tabela, codigo, itens, pedidos FROM vistos",
                             {"tabela", "codigo", "itens", "pedidos"})) {
        const QString codigo = r["codigo"].toString();
        const QString tabela = r["tabela"].toString();
        if (tabela == "pedido") {
            EXPECT_FALSE(itemsSeen.contains(codigo)) << codigo.toStdString();
            itemsSeen[codigo] = r["itens"].toInt();
        } else if (tabela == "diario") {
            ordersSeen[codigo] += r["pedidos"].toInt();
        } else {
            ++ruleFired[codigo];
        }
    }
    QMap<QString, int> expectedItems, once;
    // Which order got which code: the posting journal holds it.
    for (const Row& p :
         rows("PEDIDOS", "SELECT NUMERO, CODIGO FROM RP_PEDIDOS_ATUALIZADOS", {"numero", "codigo"})) {
        expectedItems[p["codigo"].toString()] = itemCount.value(p["numero"].toString());
        once[p["codigo"].toString()] = 1;
    }
    ASSERT_EQ(once.size(), 150);
    EXPECT_EQ(itemsSeen, expectedItems) << "an order stored before all its items";
    EXPECT_EQ(ordersSeen, once) << "a journal row stored before its order";
    if (inst.postgres()) {
        EXPECT_EQ(ruleFired, once);
        EXPECT_GE(inst.scalar("PEDIDOS", "SELECT nextval('lotes_itens')").toInt(), 5)
            << "the posting did not cross several batches";
    }
    EXPECT_EQ(items().size(), 375);
}

// What only a server can do to a posting: another session writing the order
// table, and an error raised by the server in the middle of the rows sent.
class PostingServerTest : public PostingBase {
public:
    // These tests need row triggers, sequences and table locks on a server, so they are tied to
    // PostgreSQL and use TEST_F without parameters.
    PostingServerTest() : PostingBase(Backend::Postgres) {}
    // Another program's session on the back-office database.
    std::unique_ptr<rp::Connection> otherSession() {
        // A separate connection has its own transaction and locks, so it can block the run under
        // test. The caller owns it, and closing it ends whatever transaction it still had open.
        return std::make_unique<rp::Connection>(inst.serverUri(), QStringLiteral("outra_sessao"));
    }
};

// The items go to the server in batches: a refusal of the fifth item, sent
// long after the rows before it, still undoes every order, item and journal
// row of the run and leaves the staged orders to be posted again.
TEST_F(PostingServerTest, AnItemRefusedMidwayLeavesOrdersJournalAndStagingAsTheyWere) {
    addStoredOrder("000041");
    addProduct("P");
    for (const char* n : {"1", "2", "3"}) {
        stageOrder(n);
        stageItem(n, "P");
        stageItem(n, "P");
    }
    // A sequence does the counting because nextval is not undone by a rollback. A counter kept in
    // a table would be reset with the failed run and could not be checked afterwards.
    ddl("PEDIDOS", "CREATE SEQUENCE itens_gravados");
    // Two items per order put the fifth insert at the first item of the third order, after two
    // complete orders.
    ddl("PEDIDOS",
        "CREATE FUNCTION recusa_item() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN IF nextval('itens_gravados') = 5 THEN RAISE EXCEPTION 'item recusado pelo sistema'; END IF; "
        "RETURN NEW; END $$");
    ddl("PEDIDOS",
        "CREATE TRIGGER recusa_item BEFORE INSERT ON \"PEDDITEM\" "
        "FOR EACH ROW EXECUTE FUNCTION recusa_item()");
    const QList<Row> ordersBefore = orders(), itemsBefore = items(), stagedBefore = staging();

    const std::string failure = failureOf();
    EXPECT_NE(failure.find("item recusado pelo sistema"), std::string::npos) << failure;
    // This call takes a number itself. Getting 6 means the trigger ran exactly five times, so no
    // item was inserted after the refused one.
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT nextval('itens_gravados')").toLongLong(), 6)
        << "the fifth item was not the one refused";
    EXPECT_EQ(orders(), ordersBefore);
    EXPECT_EQ(items(), itemsBefore);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 0);
    EXPECT_EQ(staging(), stagedBefore);
    EXPECT_EQ(inst.tabelas().PedidosSist.recordCount(), 1);

    // The same connection goes on: the next run posts everything once.
    ddl("PEDIDOS", "DROP TRIGGER recusa_item ON \"PEDDITEM\"");
    const rp::PostingRun::Result result = post();
    EXPECT_EQ(result.firstCode, "000042");
    EXPECT_EQ(result.lastCode, "000044");
    // Three orders with two items each, and no leftovers from the failed run.
    EXPECT_EQ(items().size(), 6);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 3);
}

// The items of a large posting stream to the server while the next ones are
// made: a refusal deep inside that stream, found by the server long after the
// program went on, still stops the run with the server's words, undoes every
// order, item and journal row, and leaves the connection fit for a rerun.
TEST_F(PostingServerTest, AnItemRefusedInTheMiddleOfTheStreamUndoesTheWholePosting) {
    struct SmallBatches {
        SmallBatches() { rp::PgLink::setBatchBytes(8 * 1024); }
        ~SmallBatches() { rp::PgLink::setBatchBytes(size_t(4) << 20); }
    } smallBatches;
    addStoredOrder("000041");
    addProduct("P");
    for (int n = 1; n <= 120; ++n) {
        const QString numero = QString::number(n);
        stageOrder(numero, {{"OBS1", QString(n % 37, QLatin1Char('a'))}});
        for (int i = 0; i < 3; ++i) stageItem(numero, "P");
    }
    ddl("PEDIDOS", "CREATE SEQUENCE itens_gravados");
    ddl("PEDIDOS",
        "CREATE FUNCTION recusa_item() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN IF nextval('itens_gravados') = 300 THEN RAISE EXCEPTION 'item recusado pelo sistema'; END IF; "
        "RETURN NEW; END $$");
    ddl("PEDIDOS",
        "CREATE TRIGGER recusa_item BEFORE INSERT ON \"PEDDITEM\" "
        "FOR EACH ROW EXECUTE FUNCTION recusa_item()");
    const QList<Row> ordersBefore = orders(), itemsBefore = items(), stagedBefore = staging();

    const std::string failure = failureOf();
    EXPECT_NE(failure.find("recusou a gravação (item recusado pelo sistema)"), std::string::npos) << failure;
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT nextval('itens_gravados')").toLongLong(), 301)
        << "the 300th item was not the one refused";
    EXPECT_EQ(orders(), ordersBefore);
    EXPECT_EQ(items(), itemsBefore);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 0);
    EXPECT_EQ(staging(), stagedBefore);

    ddl("PEDIDOS", "DROP TRIGGER recusa_item ON \"PEDDITEM\"");
    const rp::PostingRun::Result result = post();
    EXPECT_EQ(result.firstCode, "000042");
    EXPECT_EQ(result.lastCode, "000161");
    EXPECT_EQ(items().size(), 360);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 120);
}

// Slow (the whole busy time-out, 10 s): another session keeps the order
// table locked; the posting gives up with a message naming the table, and
// posts once the lock is gone.
TEST_F(PostingServerTest, SlowALockHeldPastTheTimeOutNamesTheTable) {
    addProduct("P");
    stageOrder("1");
    stageItem("1", "P");
    const auto other = otherSession();
    other->exec("BEGIN");
    other->exec("LOCK TABLE \"Acadpedd\" IN SHARE ROW EXCLUSIVE MODE");

    const auto started = std::chrono::steady_clock::now();
    const std::string failure = failureOf();
    const auto waited = std::chrono::steady_clock::now() - started;
    // Named: the table, and the other session as the server shows it (this
    // program's own connection, which says on which machine it runs).
    const std::string holder = "receber-pedidos em " + QSysInfo::machineHostName().toStdString() +
                               ", usuário " + rp::test::PgServer::shared().superuser().toStdString() +
                               ", endereço 127.0.0.1, processo ";
    EXPECT_EQ(failure.substr(0, failure.find(holder)), "A tabela Acadpedd do banco de dados " +
                                                           inst.serverUri().toStdString() +
                                                           " está sendo gravada por outro programa (")
        << failure;
    EXPECT_NE(failure.find(") há mais de 10 segundos; tente de novo quando ele terminar"), std::string::npos)
        << failure;
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_TRUE(orders().isEmpty());

    other->exec("ROLLBACK");
    EXPECT_EQ(post().firstCode, "000001");
}

// What a posting and the check inside it ask the back office about (each
// item's product, each order's client and payment form) goes a batch of
// orders at a time: ten times the orders, each with a client and a product of
// its own, cost about the round trips of the few.
TEST_F(PostingServerTest, ThePostingsRoundTripsGrowWithBatchesNotWithOrders) {
    addStoredOrder("000041");
    insert("RETAGUARDA", "Acadfpgt", {{"CODIGO", "000002"}});
    rp::WindowCursors& t = inst.tabelas();
    const auto roundTrips = [&] {
        QSet<rp::PgLink*> links;
        for (rp::Cursor* c : {&t.Produtos, &t.Clientes, &t.Formas, &t.PedidosSist})
            links.insert(c->connection().pg());
        qint64 n = 0;
        for (rp::PgLink* link : links) n += link->roundTrips();
        return n;
    };
    const auto postOrders = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            const QString n = QString::number(i);
            addProduct("P" + n);
            insert("RETAGUARDA", "Acadclie", {{"CODIGO", "C" + n}});
            stageOrder(n, {{"CLIENTE", "C" + n}, {"VLTOTAL", 19.0}});
            stageItem(n, "P" + n);
        }
        inst.markStaged("000001");
        for (rp::Cursor* c : {&t.Pedidos, &t.Itens, &t.Produtos, &t.PedidosSist, &t.ItensSist}) c->refresh();
        const qint64 before = roundTrips();
        rp::CheckRun check(t.databases());
        rp::PostingRun run(t.databases());
        run.setCheck(&check);
        const rp::PostingRun::Result result = run.run("000001");
        EXPECT_EQ(result.orders, count);
        // Every staged order is known to the back office; those posted before are only skipped.
        check.lista().forEach([](const rp::Problema& p) {
            EXPECT_EQ(p.tipo, rp::Problema::Tipo::JaAtualizado) << p.texto.toStdString();
        });
        return roundTrips() - before;
    };
    const qint64 few = postOrders(1, 20);
    const qint64 many = postOrders(1000, 200);  // the first 20, staged still, are skipped
    // 23 on this tree: the catalogue, the lock, the greatest code, one journal look-up
    // shared by the check and the posting, the products, clients and payment forms, a
    // COPY a table, the commit.
    EXPECT_LE(few, 23);
    // 15 once the catalogue is known: each kind of code one statement a batch.
    EXPECT_LE(many, 15) << few << " round trips for 20 orders";
}

// The server's session ends (a server restarted, a network cut) while the
// posting sends its rows, or during its COMMIT: the first says nothing was
// kept; the second that the outcome is unknown and that running it again is
// safe, which it is: the next posting posts every order exactly once.
TEST_F(PostingServerTest, AConnectionLostDuringTheRunOrItsCommitIsSaidAndARerunPostsOnce) {
    const struct {
        const char* name;
        const char* table;
        const char* trigger;  // the statement that ends the session
        const char* said;
    } cases[] = {
        {"during the run", "PEDDITEM",
         "CREATE TRIGGER corta BEFORE INSERT ON \"PEDDITEM\" FOR EACH ROW EXECUTE FUNCTION corta()",
         "foi perdida; nada do que esta operação gravava nele foi guardado"},
        {"during the commit", "Acadpedd",
         "CREATE CONSTRAINT TRIGGER corta AFTER INSERT ON \"Acadpedd\" DEFERRABLE INITIALLY DEFERRED "
         "FOR EACH ROW EXECUTE FUNCTION corta()",
         "foi perdida durante a confirmação: não se sabe se o que foi gravado ficou guardado. O histórico "
         "(receber-pedidos historico) mostra o que foi feito, e executar de novo é seguro"},
    };
    addProduct("P");
    for (const char* n : {"1", "2"}) {
        stageOrder(n);
        stageItem(n, "P");
    }
    ddl("PEDIDOS",
        "CREATE FUNCTION corta() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ddl("PEDIDOS", c.trigger);
        const std::string failure = failureOf();
        EXPECT_NE(failure.find(c.said), std::string::npos) << failure;
        ddl("PEDIDOS", QStringLiteral("DROP TRIGGER corta ON \"%1\"").arg(c.table));
        EXPECT_TRUE(orders().isEmpty());
    }
    const rp::PostingRun::Result result = post();
    EXPECT_EQ(result.orders, 2);
    EXPECT_EQ(orders().size(), 2);
    EXPECT_EQ(items().size(), 2);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 2);
}

// A back-office column narrower than the program's field refuses the value
// only when its batch reaches the server: the posting says beforehand which
// order, which field and what limit, and posts nothing.
TEST_F(PostingServerTest, AValueTooLongForTheServersColumnNamesTheOrderTheFieldAndTheLimit) {
    addProduct("P");
    stageOrder("1");
    stageItem("1", "P");
    stageOrder("2", {{"NOMECLIENTE", "Supermercado Ç"}});
    stageItem("2", "P");
    ddl("PEDIDOS", "ALTER TABLE \"Acadpedd\" ALTER COLUMN \"NOM_CLI\" TYPE varchar(14)");
    ddl("PEDIDOS", "ALTER TABLE \"PEDDITEM\" ALTER COLUMN \"DESCRICAO\" TYPE varchar(6)");

    EXPECT_EQ(
        failureOf(),
        "Pedido 1: o campo NOM_CLI da tabela Acadpedd.DB tem 17 caracteres, e a coluna do banco de dados "
        "aceita no máximo 14 (\"Mercado Bom Preço\"); nenhum pedido foi atualizado.");
    EXPECT_TRUE(orders().isEmpty());
    inst.exec("RECEBER", "UPDATE Pedidos SET NOMECLIENTE = 'Mercado' WHERE NUMERO = '1'");
    // Counted in characters, as the server counts them: "Supermercado Ç" fits 14, "Item P" six.
    EXPECT_EQ(post().orders, 2);
    EXPECT_EQ(orderByCode("000002")["NOM_CLI"].toString(), "Supermercado Ç");
}

// A code another session commits while the posting waits for the table is
// seen: the next code is read after the lock, never before it.
TEST_F(PostingServerTest, TheGreatestCodeIsReadAfterTheLock) {
    addStoredOrder("000041");
    addProduct("P");
    stageOrder("1");
    stageItem("1", "P");
    inst.tabelas().PedidosSist.refresh();  // this program has seen 000041 last
    const auto other = otherSession();
    other->exec("BEGIN");
    other->exec("LOCK TABLE \"Acadpedd\" IN SHARE ROW EXCLUSIVE MODE");
    // The row stays invisible to the run until the commit, so a code read too early would still
    // give 000042.
    other->exec("INSERT INTO \"Acadpedd\" (\"CODIGO\", \"TIPO\") VALUES ('000050', 'Pedido')");
    // The commit has to come from another thread, as this one is blocked inside post(). The 800 ms
    // let the run reach the lock and stay well below its time-out of 10 seconds. The thread uses
    // the connection alone until it is joined.
    std::thread commitLater([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        other->exec("COMMIT");
    });
    rp::PostingRun::Result result;
    // An exception must not leave the function before the join: destroying a thread that is still
    // joinable ends the whole program.
    try {
        result = post();
    } catch (const rp::Error& e) {
        ADD_FAILURE() << e.text().toStdString();
    }
    commitLater.join();
    // One more than 000050, the code committed during the wait.
    EXPECT_EQ(result.firstCode, "000051");
    // The order stored at the start, the other session's order and the posted one.
    EXPECT_EQ(orders().size(), 3);
    EXPECT_EQ(itemsOf("000051").size(), 1);
}

// Codes asked about a batch at a time are found exactly when the database
// finds the one code on its own (`CODIGO = ?`): spaces and letter case count
// as the database counts them, never as this program would; a code held twice
// gives its first row; a batch longer than one statement loses nothing.
// keyType: on the server, the type the product code is stored as first
// (empty: as installed); a fixed-width text pads and compares as no other.
void expectABatchMatchedAsOneCode(PostingTest& test, rp::test::TestInstall& inst, const QString& keyType) {
    if (!keyType.isEmpty())
        inst.exec("RETAGUARDA",
                  QStringLiteral("ALTER TABLE \"Acadprod\" ALTER COLUMN \"CODIGO\" TYPE %1").arg(keyType));
    const auto addProduct = [&](const QString& codigo, double pesoLiq, double pesoBru) {
        test.addProduct(codigo, pesoLiq, pesoBru);
    };
    addProduct("P1", 1.0, 1.5);
    addProduct("P1 ", 2.0, 2.5);
    addProduct("p2", 3.0, 3.5);
    addProduct("D", 4.0, 4.5);
    addProduct("D", 5.0, 5.5);
    QStringList asked = {"P1", "P1 ", "P1  ", "p2", "P2", "D", "", "X", " P1", "D"};
    for (int i = 0; i < 250; ++i) {
        addProduct(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), i, i + 0.5);
        asked << QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0'))
              << QStringLiteral("M%1").arg(i);  // unknown
    }
    rp::WindowCursors& t = inst.tabelas();
    rp::KeyedLookup lookup(t.Produtos.connection(), t.Produtos.decl(), t.Produtos.databaseName(), "CODIGO",
                           {"PESO_LIQUI", "PESO_BRUTO"});
    lookup.load(asked);
    rp::Statement one(t.Produtos.connection(), "SELECT count(*) FROM \"Acadprod\" WHERE \"CODIGO\" = ?");
    for (const QString& code : asked) {
        SCOPED_TRACE(("'" + code + "'").toStdString());
        one.bind(0, code);
        const bool stored = one.scalar().toLongLong() > 0;
        EXPECT_EQ(lookup.knows(code), stored);
        EXPECT_EQ(lookup.values(code) != nullptr, stored);
    }
    ASSERT_NE(lookup.values("D"), nullptr);
    EXPECT_EQ(lookup.values("D")->value(0).toDouble(), 4.0);
    EXPECT_EQ(lookup.values("D")->value(1).toDouble(), 4.5);
    ASSERT_NE(lookup.values("N249"), nullptr);
    EXPECT_EQ(lookup.values("N249")->value(0).toDouble(), 249.0);
    EXPECT_EQ(lookup.values("N249")->value(1).toDouble(), 249.5);
    EXPECT_FALSE(lookup.asked("never asked"));
    lookup.forget();
    EXPECT_FALSE(lookup.knows("P1"));
}

TEST_P(PostingTest, ABatchOfCodesIsMatchedAsTheDatabaseMatchesOneCode) {
    expectABatchMatchedAsOneCode(*this, inst, {});
}

TEST_P(PostingTest, ABatchOfFixedWidthCodesIsMatchedAsTheDatabaseMatchesOneCode) {
    if (!inst.postgres()) GTEST_SKIP() << "SQLite has no fixed-width text";
    expectABatchMatchedAsOneCode(*this, inst, QStringLiteral("character(20)"));
}

// The problems of a check are kept outside memory and read back as they were
// added, with the number of orders they name.
TEST(ProblemListTest, ReadsBackWhatWasAddedInOrderAndCountsItsOrders) {
    using Tipo = rp::Problema::Tipo;
    const QVector<rp::Problema> added = {
        {0, "000501", Tipo::ProdutoDesconhecido,
         "Pedido 000501: produto X não cadastrado; o item 1 não será atualizado"},
        {0, "000501", Tipo::ClienteDesconhecido, "Pedido 000501: cliente 000999 não cadastrado"},
        {3, "000504", Tipo::JaAtualizado, "Pedido 000504 já atualizado como 000044 em 16/12/2026"},
        {7, "000508", Tipo::TotalDiferente, "Pedido 000508: total 10,00 difere da soma dos itens 9,00"},
    };
    rp::ProblemList list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.pedidos(), 0);
    for (const rp::Problema& p : added) list.add(p);
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(list.pedidos(), 3);
    const QVector<rp::Problema> back = list.all();
    ASSERT_EQ(back.size(), added.size());
    for (int i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].pedido, added[i].pedido);
        EXPECT_EQ(back[i].numero, added[i].numero);
        EXPECT_EQ(back[i].tipo, added[i].tipo);
        EXPECT_EQ(back[i].texto, added[i].texto);
    }
}

}  // namespace

namespace {

// An order is who it was when it arrived: an edit in the grids (the cursors
// they write through) never makes a posted order a new one, and is said not
// to be posted.
TEST_P(PostingTest, APostedOrderEditedStaysPostedAndTheEditIsSaidNotToGo) {
    struct Case {
        const char* name;
        std::function<void(rp::WindowCursors&)> edit;
    };
    const QVector<Case> cases{
        {"client",
         [](rp::WindowCursors& t) {
             t.Pedidos.edit();
             t.Pedidos.setText("CLIENTE", "000999");
             t.Pedidos.post();
         }},
        {"date",
         [](rp::WindowCursors& t) {
             t.Pedidos.edit();
             t.Pedidos.setValue("DATA", QDate(2026, 3, 16));
             t.Pedidos.post();
         }},
        {"number",
         [](rp::WindowCursors& t) {
             t.Pedidos.edit();
             t.Pedidos.setText("NUMERO", "000777");
             t.Pedidos.post();
         }},
        {"quantity",
         [](rp::WindowCursors& t) {
             t.Itens.first();
             t.Itens.edit();
             t.Itens.setNumber("QUANTIDADE", 11);
             t.Itens.post();
         }},
    };
    struct Fresh : PostingBase {
        using PostingBase::PostingBase;
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t(GetParam());
        t.addStoredOrder("000041");
        t.addProduct("P");
        t.stageOrder("000501");
        t.stageItem("000501", "P");
        ASSERT_EQ(t.post("123").firstCode, "000042") << c.name;

        rp::WindowCursors& tabelas = t.inst.tabelas();
        tabelas.Pedidos.refresh();
        tabelas.Pedidos.first();
        c.edit(tabelas);

        rp::test::LocaleGuard locale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        const QString said = "já atualizado como 000042 em " + QDate::currentDate().toString("dd/MM/yyyy") +
                             "; as alterações não serão atualizadas";
        const QVector<rp::Problema> found = rp::CheckRun(tabelas.databases()).run("000123");
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_EQ(found[0].tipo, rp::Problema::Tipo::JaAtualizado) << c.name;
        EXPECT_TRUE(found[0].texto.endsWith(said)) << c.name << ": " << found[0].texto.toStdString();

        const rp::PostingRun::Result again = t.post("123");
        EXPECT_EQ(again.orders, 0) << c.name;
        ASSERT_EQ(again.skipped.size(), 1) << c.name;
        EXPECT_TRUE(again.skipped[0].endsWith(said)) << c.name << ": " << again.skipped[0].toStdString();
        EXPECT_EQ(t.orders().size(), 2) << c.name;
    }
}

// An order typed into the grid gets its identity when first stored; deleting
// a staged order deletes its identity, so a row identity handed out again is
// never taken for the deleted order.
TEST_P(PostingTest, AnOrderTypedInTheGridIsItsOwnOrder) {
    addProduct("P");
    stageOrder("000501");
    stageItem("000501", "P");
    ASSERT_EQ(post("123").orders, 1);

    rp::WindowCursors& t = inst.tabelas();
    t.Pedidos.refresh();
    t.Pedidos.last();
    t.Pedidos.remove();  // the last row: SQLite hands its rowid out again
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT COUNT(*) FROM RP_PEDIDOS_ORIGEM").toInt(), 0);
    t.Pedidos.append();
    t.Pedidos.setText("NUMERO", "000501");
    t.Pedidos.setText("CLIENTE", "000124");
    t.Pedidos.setValue("DATA", QDate(2026, 3, 15));
    t.Pedidos.post();
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT CLIENTE FROM RP_PEDIDOS_ORIGEM").toString(), "000124");

    const rp::PostingRun::Result typed = post("123");
    EXPECT_EQ(typed.orders, 1);
    EXPECT_TRUE(typed.skipped.isEmpty());
}

// Post only what is clean, keep the rest staged; corrected, the rest goes
// later. Every order is posted once, in the order codes' sequence.
TEST_P(PostingTest, OnlyTheCleanOrdersThenTheCorrectedRest) {
    addStoredOrder("000041");
    addProduct("P");
    insert("RETAGUARDA", "Acadclie", {{"CODIGO", "000123"}});
    insert("RETAGUARDA", "Acadfpgt", {{"CODIGO", "000002"}});
    for (const char* n : {"000501", "000502", "000503", "000504"}) {
        stageOrder(n, {{"VLTOTAL", 19.0}});
        stageItem(n, "P");
    }
    inst.exec("RECEBER", "UPDATE \"Pedidos\" SET \"CLIENTE\" = '000777' WHERE \"NUMERO\" = '000502'");
    inst.exec("RECEBER", "UPDATE \"Itens\" SET \"QUANTIDADE\" = 3 WHERE \"NUMERO\" = '000504'");
    inst.markStaged("000123");
    rp::WindowCursors& t = inst.tabelas();

    CliContext first(t);
    for (rp::Cursor* c : {&t.Pedidos, &t.Itens, &t.PedidosSist}) c->refresh();
    ASSERT_EQ(rp::cli::runCommand(first, "atualizar", {"123", "--somente-sem-problemas"}), 0)
        << first.errText.toStdString();
    EXPECT_TRUE(
        first.outText.contains("2 pedidos atualizados: 000042 a 000043\n"
                               "2 pedidos com problemas aguardam correção: 000502, 000504\n"))
        << first.outText.toStdString();
    EXPECT_EQ(orderByCode("000042")["OBS"], "Entregar cedo");
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT COUNT(*) FROM Pedidos").toInt(), 4);  // all still staged
    {
        const QList<Row> journal = rows(
            "PEDIDOS", "SELECT NUMERO, CODIGO FROM RP_PEDIDOS_ATUALIZADOS ORDER BY ID", {"NUMERO", "CODIGO"});
        ASSERT_EQ(journal.size(), 2);
        EXPECT_EQ(journal[0]["NUMERO"], "000501");
        EXPECT_EQ(journal[1]["NUMERO"], "000503");
    }

    // Corrected: the client now known, the item's total matching 3 × 10,00 less 5 %.
    insert("RETAGUARDA", "Acadclie", {{"CODIGO", "000777"}});
    inst.exec("RECEBER", "UPDATE \"Itens\" SET \"VL_TOTAL\" = 28.5 WHERE \"NUMERO\" = '000504'");
    inst.exec("RECEBER", "UPDATE \"Pedidos\" SET \"VLTOTAL\" = 28.5 WHERE \"NUMERO\" = '000504'");
    CliContext rest(t);
    for (rp::Cursor* c : {&t.Pedidos, &t.Itens, &t.PedidosSist}) c->refresh();
    ASSERT_EQ(rp::cli::runCommand(rest, "atualizar", {"123", "--somente-sem-problemas"}), 0)
        << rest.errText.toStdString();
    EXPECT_TRUE(rest.outText.contains("2 pedidos atualizados: 000044 a 000045\n"))
        << rest.outText.toStdString();
    EXPECT_FALSE(rest.outText.contains("aguarda")) << rest.outText.toStdString();

    const QList<Row> journal = rows(
        "PEDIDOS", "SELECT NUMERO, CODIGO FROM RP_PEDIDOS_ATUALIZADOS ORDER BY CODIGO", {"NUMERO", "CODIGO"});
    QStringList posted;
    for (const Row& r : journal) posted << r["NUMERO"].toString() + "=" + r["CODIGO"].toString();
    EXPECT_EQ(posted, QStringList({"000501=000042", "000503=000043", "000502=000044", "000504=000045"}));
    EXPECT_EQ(orders().size(), 5);
    // The run journal's lines say what waits.
    rp::PostingRun::Result waiting;
    waiting.held = {"000502"};
    EXPECT_EQ(waiting.journalLines(), QStringList({"1 pedido com problemas aguarda correção: 000502"}));
}

// Without an owner, or with orders that have no identity (filled by an
// earlier version), nothing is posted or checked, and the message says how to fix it.
TEST_P(PostingTest, AStagingWithoutOwnerOrIdentitiesIsRefused) {
    const QVector<std::pair<const char*, const char*>> cases{
        {"no owner", "DELETE FROM RP_LOTE"},
        {"no identities", "DELETE FROM RP_PEDIDOS_ORIGEM"},
    };
    struct Fresh : PostingBase {
        using PostingBase::PostingBase;
        void TestBody() override {}
    };
    for (const auto& [name, sql] : cases) {
        Fresh t(GetParam());
        t.addProduct("P");
        t.stageOrder("000501");
        t.stageItem("000501", "P");
        t.inst.markStaged("000123");
        t.inst.exec("RECEBER", sql);
        rp::WindowCursors& tabelas = t.inst.tabelas();
        for (rp::Cursor* c : {&tabelas.Pedidos, &tabelas.Itens}) c->refresh();
        for (const char* command : {"atualizar", "verificar"}) {
            CliContext ctx(tabelas);
            EXPECT_EQ(rp::cli::runCommand(ctx, command, {"123"}), 1) << name;
            EXPECT_TRUE(
                ctx.errText.contains("importe de novo os arquivos do vendedor, que estão na pasta "
                                     "importados/"))
                << name << ": " << ctx.errText.toStdString();
        }
        EXPECT_TRUE(t.orders().isEmpty()) << name;
    }
}

}  // namespace
