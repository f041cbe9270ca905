// "Atualizar": staged orders posted into Acadpedd / PEDDITEM under new codes.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>
#include <QTextStream>
#include <chrono>
#include <functional>
#include <thread>
#include <tuple>

#include "app/cli.h"
#include "data/errors.h"
#include "data/installation.h"
#include "data/pglink.h"
#include "data/regional.h"
#include "data/stagedset.h"
#include "data/statement.h"
#include "review/postingrun.h"
#include "review/verificacao.h"
#include "support/localeguard.h"
#include "support/pgserver.h"
#include "support/testinstall.h"

// Readable failures for the Qt values compared below.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << (v.isNull() ? std::string("null") : v.toString().toStdString());
}

namespace {

using Row = QVariantMap;
using rp::test::Backend;

// The same cases on a back office in SQLite files and on a PostgreSQL server
// (RECEBER is a local SQLite folder either way).
class PostingBase : public ::testing::Test {
public:
    explicit PostingBase(Backend backend) : inst(backend) {}
    rp::test::TestInstall inst;
    int nextOrdem_ = 1;

    void insert(const QString& alias, const QString& table, const Row& row) {
        QStringList cols, marks;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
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
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) row[it.key()] = it.value();
        insert("RECEBER", "Pedidos", row);
    }

    void stageItem(const QString& numero, const QString& produto, const Row& extra = {}, double seq = 0) {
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

    void addProduct(const QString& codigo, double pesoLiq = 1.0, double pesoBru = 1.5) {
        insert("RETAGUARDA", "Acadprod",
               {{"CODIGO", codigo},
                {"NOME", "Produto " + codigo},
                {"PESO_LIQUI", pesoLiq},
                {"PESO_BRUTO", pesoBru}});
    }

    void addStoredOrder(const QString& codigo) {
        insert("PEDIDOS", "Acadpedd", {{"CODIGO", codigo}, {"TIPO", "Pedido"}});
    }

    // The rows of a query, each column under the name given for it.
    QList<Row> rows(const QString& alias, const QString& sql, const QStringList& names) {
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
        const QString stored = c.storedTableName(name);
        QStringList names, columns;
        for (const QString& column : c.storedColumnNames(stored)) {
            names << column;
            columns << QStringLiteral("\"%1\"").arg(column);
        }
        return rows(alias,
                    QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3")
                        .arg(columns.join(QLatin1Char(',')), stored, c.rowIdColumn(stored)),
                    names);
    }
    QList<Row> orders() { return table("PEDIDOS", "Acadpedd"); }
    QList<Row> items() { return table("PEDIDOS", "PEDDITEM"); }
    QList<Row> itemsOf(const QString& code) {
        QList<Row> out;
        for (const Row& r : items())
            if (r["PEDIDO"].toString() == code) out << r;
        return out;
    }
    Row orderByCode(const QString& code) {
        for (const Row& r : orders())
            if (r["CODIGO"].toString() == code) return r;
        ADD_FAILURE() << "no order " << code.toStdString();
        return {};
    }
    QList<Row> staging() { return table("RECEBER", "Pedidos") + table("RECEBER", "Itens"); }

    // The fixtures go in through SQL: the cursors are opened (or re-read) afterwards.
    rp::PostingRun::Result post(const QString& representante = QStringLiteral("000001")) {
        rp::Tabelas& t = inst.tabelas();
        for (rp::Cursor* c : {&t.Pedidos, &t.Itens, &t.Produtos, &t.PedidosSist, &t.ItensSist}) c->refresh();
        return rp::PostingRun(t).run(representante);
    }

    std::string failureOf(const QString& representante = QStringLiteral("000001")) {
        try {
            post(representante);
        } catch (const rp::Error& e) {
            return e.text().toStdString();
        }
        return "(no error)";
    }

    // A statement without parameters (DDL) on the database of an alias.
    void ddl(const QString& alias, const QString& sql) { inst.databases().connection(alias).exec(sql); }
    // A trigger that refuses to store the order of a code, in either dialect.
    void refuseOrder(const QString& code) {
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
            ddl("PEDIDOS", QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON Acadpedd "
                                          "WHEN NEW.CODIGO = '%1' "
                                          "BEGIN SELECT RAISE(ABORT, 'pedido recusado pelo sistema'); END")
                               .arg(code));
        }
    }
    void acceptOrders() {
        if (inst.postgres()) {
            ddl("PEDIDOS", "DROP TRIGGER recusa ON \"Acadpedd\"");
            ddl("PEDIDOS", "DROP FUNCTION recusa()");
        } else {
            ddl("PEDIDOS", "DROP TRIGGER recusa");
        }
    }
};

class PostingTest : public PostingBase, public ::testing::WithParamInterface<Backend> {
public:
    PostingTest() : PostingBase(GetParam()) {}
};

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

    // The staged rows stay as they were; the orders cursor ends at its end.
    EXPECT_EQ(staging(), stagedBefore);
    EXPECT_TRUE(inst.tabelas().Pedidos.eof());
    // The cursor shows what was stored.
    EXPECT_EQ(inst.tabelas().PedidosSist.recordCount(), 5);
}

TEST_P(PostingTest, OrderRowCarriesTheStagedValues) {
    stageOrder("77", {{"TIPOPAGTO", QString(30, 'x') + "0123456789"}, {"VLTOTAL", QVariant()}});
    const rp::PostingRun::Result result = post("12345");

    ASSERT_EQ(result.firstCode, "000001");  // empty Acadpedd
    const Row o = orderByCode("000001");
    EXPECT_EQ(o["TIPO"], "Pedido");
    EXPECT_EQ(o["DATA"], "2026-03-15");
    EXPECT_EQ(o["CLIENTE"], "000123");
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
    const QList<Case> cases{
        {{"A", "", "B", "", "", ""}, "A\rB"}, {{"", "B", "", "", "", ""}, "\rB"},
        {{"", "", "", "", "", ""}, ""},       {{"1", "2", "3", "4", "5", "6"}, "1\r2\r3\r4\r5\r6"},
        {{"A", "", "", "", "", "F"}, "A\rF"},
    };
    for (int i = 0; i < cases.size(); ++i) {
        Row obs;
        for (int k = 0; k < 6; ++k) obs[QStringLiteral("OBS%1").arg(k + 1)] = cases[i].obs[k];
        stageOrder(QString::number(100 + i), obs);
    }
    post();
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(orderByCode(QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')))["OBS"].toString(),
                  cases[i].joined)
            << "case " << i;
}

TEST_P(PostingTest, ItemsOfKnownProductsKeepTheirPositions) {
    addProduct("A", 0.5, 0.75);
    addProduct("C", 2, 3);
    stageOrder("1", {{"EMPRESA", "Filial Norte"}});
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
    EXPECT_EQ(orders().size(), 3);
    EXPECT_EQ(orderByCode("000001")["VLR_TOTAL"].toDouble(), 150.75);

    const QList<Row> first = itemsOf("000001");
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
    EXPECT_EQ(itemsOf("000003")[0]["PESO_LIQ"].toDouble(), 4);
}

// The region's number format on each backend.
class PostingLocaleTest : public PostingBase,
                          public ::testing::WithParamInterface<std::tuple<Backend, const char*>> {
public:
    PostingLocaleTest() : PostingBase(std::get<0>(GetParam())) {}
};

TEST_P(PostingLocaleTest, NumbersKeepTheirFullValue) {
    const QLocale locale(QString::fromLatin1(std::get<1>(GetParam())));
    rp::test::LocaleGuard guard(locale);
    const double fine = 1234.5678901234;
    const double tail = 0.1 + 0.2;  // 0.30000000000000004: the 15-digit text form would give 0.3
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
    struct Case {
        QStringList stored;
        int staged;
        QString firstCode;  // empty: the run must fail
        std::string error;  // part of the message
    };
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
        SCOPED_TRACE(i);
        inst.exec("PEDIDOS", "DELETE FROM \"Acadpedd\"");
        inst.exec("PEDIDOS", "DELETE FROM RP_PEDIDOS_ATUALIZADOS");
        inst.exec("RECEBER", "DELETE FROM \"Pedidos\"");
        for (const QString& code : c.stored) addStoredOrder(code);
        for (int k = 0; k < c.staged; ++k) stageOrder(QString::number(k + 1));
        const QList<Row> before = orders();
        if (c.firstCode.isEmpty()) {
            const std::string error = failureOf();
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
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
    EXPECT_EQ(failureOf("12A"), "'12A' is not a valid integer value");
    EXPECT_TRUE(orders().isEmpty());
    EXPECT_TRUE(items().isEmpty());
}

// A refusal on the third order takes back the first two as well, and a
// second run afterwards posts each order once.
TEST_P(PostingTest, AFailurePartWayLeavesTheOrderTablesAsTheyWere) {
    addStoredOrder("000041");
    insert("PEDIDOS", "PEDDITEM", {{"PEDIDO", "000041"}, {"COD_PRODUTO", "P"}, {"SEQ", 1.0}});
    addProduct("P");
    for (const char* n : {"1", "2", "3", "4"}) {
        stageOrder(n);
        stageItem(n, "P");
        stageItem(n, "P");
    }
    refuseOrder("000044");
    const QList<Row> ordersBefore = orders(), itemsBefore = items();

    EXPECT_NE(failureOf().find("pedido recusado pelo sistema"), std::string::npos);
    EXPECT_EQ(orders(), ordersBefore);
    EXPECT_EQ(items(), itemsBefore);
    EXPECT_EQ(inst.tabelas().PedidosSist.recordCount(), 1);

    acceptOrders();
    const rp::PostingRun::Result result = post();
    EXPECT_EQ(result.firstCode, "000042");
    EXPECT_EQ(result.lastCode, "000045");
    EXPECT_EQ(orders().size(), 5);
    EXPECT_EQ(items().size(), 1 + 8);
    for (const char* code : {"000042", "000043", "000044", "000045"})
        EXPECT_EQ(itemsOf(code).size(), 2) << code;
}

// The command line: the code as typed, normalised like the box.
class CliContext : public rp::cli::Context {
public:
    explicit CliContext(rp::Tabelas& t) : tabelas_(t), out_(&outText), err_(&errText) {}
    rp::Settings& settings() override { throw std::logic_error("settings not used"); }
    rp::Tabelas& tabelas() override { return tabelas_; }
    QTextStream& out() override { return out_; }
    QTextStream& err() override { return err_; }
    QString outText, errText;

private:
    rp::Tabelas& tabelas_;
    QTextStream out_, err_;
};

TEST_P(PostingTest, CommandLine) {
    addStoredOrder("000041");
    stageOrder("1");
    stageOrder("2");
    rp::Tabelas& t = inst.tabelas();
    for (rp::Cursor* c : {&t.Pedidos, &t.PedidosSist}) c->refresh();

    CliContext usage(t);
    EXPECT_EQ(rp::cli::atualizar(usage, {}), 2);
    EXPECT_FALSE(usage.errText.isEmpty());
    CliContext empty(t);
    EXPECT_EQ(rp::cli::atualizar(empty, {""}), 1);
    EXPECT_EQ(empty.errText.trimmed(), "Vendedor Não Informado!");
    CliContext bad(t);
    EXPECT_EQ(rp::cli::atualizar(bad, {"12A"}), 1);
    EXPECT_EQ(bad.errText.trimmed(), "'00012A' is not a valid integer value");
    EXPECT_EQ(orders().size(), 1);

    CliContext ok(t);
    EXPECT_EQ(rp::cli::atualizar(ok, {"12"}), 0);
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

    // Another client makes it another order: only that one goes.
    inst.exec("RECEBER", "UPDATE \"Pedidos\" SET \"CLIENTE\" = '000999' WHERE \"NUMERO\" = '000502'");
    const rp::PostingRun::Result third = post("000123");
    EXPECT_EQ(third.orders, 1);
    EXPECT_EQ(third.firstCode, "000044");
    EXPECT_EQ(third.execucao, 2);
    EXPECT_EQ(third.skipped.size(), 1);
    // The same rep under another rep's code is another rep: nothing is skipped for 000124.
    inst.exec("RECEBER", "DELETE FROM RP_LOTE");
    EXPECT_EQ(post("000124").orders, 2);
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
    rp::Tabelas restarted(databases);
    restarted.openAtStart();
    const rp::PostingRun::Result again = rp::PostingRun(restarted).run("000001");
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
    EXPECT_EQ(rp::cli::verificar(ctx, {"123"}), 1);
    EXPECT_TRUE(ctx.errText.contains("vendedor 000007")) << ctx.errText.toStdString();
    EXPECT_EQ(post("7").orders, 1);
}

TEST_P(PostingTest, RepCodesThatAreBlankOrTooLongAreBadUsage) {
    stageOrder("1");
    for (const char* code : {" ", "      ", "1234567"}) {
        CliContext ctx(inst.tabelas());
        EXPECT_EQ(rp::cli::atualizar(ctx, {code}), 2) << code;
        EXPECT_TRUE(ctx.errText.contains("Código de vendedor inválido")) << ctx.errText.toStdString();
        CliContext check(inst.tabelas());
        EXPECT_EQ(rp::cli::verificar(check, {code}), 2) << code;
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
        rp::Tabelas& tabelas = t.inst.tabelas();
        for (rp::Cursor* cur : {&tabelas.Pedidos, &tabelas.Itens}) cur->refresh();
        const QVector<rp::Problema> found = rp::VerificacaoPedidos(tabelas).run("000123");
        QVector<Tipo> kinds;
        for (const rp::Problema& p : found) {
            kinds << p.tipo;
            EXPECT_EQ(p.pedido, 0) << c.name;
            EXPECT_TRUE(p.texto.contains("000900")) << c.name << ": " << p.texto.toStdString();
        }
        EXPECT_EQ(kinds, c.expected) << c.name;
        CliContext ctx(tabelas);
        EXPECT_EQ(rp::cli::verificar(ctx, {"123"}), c.expected.isEmpty() ? 0 : 3) << c.name;
        EXPECT_EQ(ctx.outText.count('\n'), c.expected.size() + 1) << c.name << ctx.outText.toStdString();
    }
}

// A back office's own triggers, views and rules see a posting as SQLite
// shows it: every order's items are stored before the order, and the order
// before its journal row, wherever the bulk batches end (small ones here;
// remarks of varied lengths move each batch's end within an order's rows).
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
    for (const rp::PostingRun::Posted& p : result.posted) {
        expectedItems[p.codigo] = itemCount.value(p.numero);
        once[p.codigo] = 1;
    }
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
    PostingServerTest() : PostingBase(Backend::Postgres) {}
    // Another program's session on the back-office database.
    std::unique_ptr<rp::Connection> otherSession() {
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
    ddl("PEDIDOS", "CREATE SEQUENCE itens_gravados");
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
    EXPECT_EQ(items().size(), 6);
    EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 3);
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
    other->exec("INSERT INTO \"Acadpedd\" (\"CODIGO\", \"TIPO\") VALUES ('000050', 'Pedido')");
    std::thread commitLater([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        other->exec("COMMIT");
    });
    rp::PostingRun::Result result;
    try {
        result = post();
    } catch (const rp::Error& e) {
        ADD_FAILURE() << e.text().toStdString();
    }
    commitLater.join();
    EXPECT_EQ(result.firstCode, "000051");
    EXPECT_EQ(orders().size(), 3);
    EXPECT_EQ(itemsOf("000051").size(), 1);
}

}  // namespace
