// The received-orders reports, read on their laid-out pages: every item's text,
// position in millimetres, font and alignment.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QStringList>
#include <memory>

#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/tables/cursor.h"
#include "reports/relatorioanalitico.h"
#include "reports/relatoriosintetico.h"
#include "reports/textmeasure.h"
#include "support/localeguard.h"
#include "support/testinstall.h"

using rp::PlacedItem;
using rp::ReportDocument;
using rp::ReportPage;

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Expected positions are written in millimetres with two decimals, so half of the last decimal
// absorbs their rounding and nothing larger: 22.49 accepts 22.487 but not 22.50.
constexpr double kTol = 0.005;
// Both reports are checked against this one title, through expectCommonHeader.
const QString kTitle = QStringLiteral("Relação dos Pedidos Recebidos - Sintético");

// One staged order, with defaults for what a test does not care about. Tests fill it with
// designated initialisers, which must follow the declaration order, so moving a member breaks
// calls such as {.numero, .total}.
struct Order {
    QString numero;
    QString data = QStringLiteral("15/03/2026");
    QString hora = QStringLiteral("09:45");
    QString cliente = QStringLiteral("MERCADO BOM PREÇO");
    QString forma = QStringLiteral("A PRAZO 30 DIAS");
    QString tipo = QStringLiteral("BOLETO");
    double total = 100.0;
    // Orders come out by seq, then ordem. A test that stages several orders and relies on their
    // sequence gives each its own ordem, since the defaults tie.
    double seq = 0;
    double ordem = 0;
};

// One item line of an order. The order's number and seq are not here: addOrder copies them in, so
// an item cannot be staged under the wrong order.
struct Item {
    QString produto = QStringLiteral("P001");
    QString descricao = QStringLiteral("AÇÚCAR CRISTAL 5KG");
    double quantidade = 1;
    double unitario = 10;
    double desconto = 0;
    double total = 10;
};

// Stages orders and items through the window's own cursors, then lays out a report from them.
// Tests compare the resulting items, so no printer or PDF reader is involved.
class ReportLayout : public ::testing::Test {
protected:
    // Must stay declared before t: members are initialised in declaration order, and t is bound to
    // tables that install hands out.
    rp::test::TestInstall install;
    rp::WindowCursors& t = install.tabelas();
    // A fixed moment, so that the header's date and time can be compared as the literal 15/03/2026
    // 14:30:05.
    const QDateTime now{QDate(2026, 3, 15), QTime(14, 30, 5)};

    // Goes straight to the back-office database by SQL. The code is stored exactly as given,
    // without padding, which lets RepCodeLookUp store a bare "12" beside "000012".
    void addRep(const QString& codigo, const QString& nome) {
        install.exec(QStringLiteral("RETAGUARDA"),
                     QStringLiteral("INSERT INTO ACADVEND (CODIGO, NOME) VALUES (?, ?)"), {codigo, nome});
    }

    // The order becomes the current row, so its items can follow it.
    void addOrder(const Order& o, const QVector<Item>& items = {}) {
        // The order has to be posted before its items are appended, because the item cursor
        // follows the order that is current.
        rp::Cursor& p = t.Pedidos;
        p.append();
        p.setText(QStringLiteral("NUMERO"), o.numero);
        p.setText(QStringLiteral("DATA"), o.data);
        p.setText(QStringLiteral("HORA"), o.hora);
        p.setText(QStringLiteral("NOMECLIENTE"), o.cliente);
        p.setText(QStringLiteral("NOMEFORMA"), o.forma);
        p.setText(QStringLiteral("TIPOPAGTO"), o.tipo);
        p.setNumber(QStringLiteral("VLTOTAL"), o.total);
        p.setNumber(QStringLiteral("SEQ"), o.seq);
        p.setNumber(QStringLiteral("ORDEM"), o.ordem);
        p.post();
        // Confirms that posting left the new order current. On failure ASSERT leaves this helper
        // without adding the items, but the calling test goes on, so later failures in the same
        // test may only be consequences of this one.
        ASSERT_EQ(p.text(QStringLiteral("NUMERO")), o.numero);
        for (const Item& i : items) {
            rp::Cursor& c = t.Itens;
            c.append();
            // NUMERO and SEQ together tie the item to its order; ORDEM only sorts the orders and
            // is not copied.
            c.setText(QStringLiteral("NUMERO"), o.numero);
            c.setNumber(QStringLiteral("SEQ"), o.seq);
            c.setText(QStringLiteral("PRODUTO"), i.produto);
            c.setText(QStringLiteral("DESCRICAO"), i.descricao);
            c.setNumber(QStringLiteral("QUANTIDADE"), i.quantidade);
            c.setNumber(QStringLiteral("VL_UNITARIO"), i.unitario);
            c.setNumber(QStringLiteral("PERC_DESC"), i.desconto);
            c.setNumber(QStringLiteral("VL_TOTAL"), i.total);
            c.post();
        }
    }

    // Each call builds a new report, so nothing carries over from an earlier layout. Tests that
    // need one report used twice build their own.
    ReportDocument sintetico(const QString& rep = QStringLiteral("000012")) {
        rp::TRelSintetico rel(t);
        return rel.layout(rep, now);
    }
    ReportDocument analitico(const QString& rep = QStringLiteral("000012")) {
        rp::TRelAnalitico rel(t);
        return rel.layout(rep, now);
    }
};

// Every item of that band and name, page after page, top to bottom.
QVector<PlacedItem> itemsOf(const ReportDocument& doc, const QString& band, const QString& name) {
    // Keeps the order in which the layout placed the items, page by page. Callers rely on it when
    // they index the result: the third "itens" PRODUTO of the document is the third item line
    // printed.
    QVector<PlacedItem> found;
    for (const ReportPage& page : doc.pages)
        for (const PlacedItem& item : page.items)
            if (item.band == band && item.name == name) found.append(item);
    return found;
}

// Wraps the page in a document of its own so that the search above serves both cases; an index
// into the result then counts within this page alone.
QVector<PlacedItem> itemsOf(const ReportPage& page, const QString& band, const QString& name) {
    ReportDocument one;
    one.pages.append(page);
    return itemsOf(one, band, name);
}

// For names that occur once in the whole document, so it suits one-page layouts. It returns a
// value and therefore cannot use ASSERT: with nothing found it records the failure and hands back
// a blank item, and the caller's comparisons fail instead of reading past the end.
PlacedItem only(const ReportDocument& doc, const QString& band, const QString& name) {
    const QVector<PlacedItem> found = itemsOf(doc, band, name);
    EXPECT_EQ(found.size(), 1) << qPrintable(band) << "/" << qPrintable(name);
    return found.isEmpty() ? PlacedItem{} : found.first();
}

// Bands print inside the printable height; the page number in the bottom margin below it.
void expectInsideOrInTheBottomMargin(const ReportPage& page) {
    // Positions count from the top left corner of the printable area, not of the sheet. Bands must
    // therefore end by 277, the printable height, and the page number lies in the 10 mm below
    // that.
    for (const PlacedItem& item : page.items) {
        if (item.band == QStringLiteral("margemInferior")) {
            EXPECT_GE(item.rect.top(), 277 - kTol);
            EXPECT_LE(item.rect.bottom(), 287 + kTol);
        } else {
            EXPECT_LE(item.rect.bottom(), 277 + kTol) << qPrintable(item.name);
        }
    }
}

// The trace adds the item's name to each failure, since the line reported is in this helper and
// not in the test that called it.
void expectRect(const PlacedItem& item, double left, double top, double width, double height) {
    SCOPED_TRACE(item.name.toStdString());
    EXPECT_NEAR(item.rect.left(), left, kTol);
    EXPECT_NEAR(item.rect.top(), top, kTol);
    EXPECT_NEAR(item.rect.width(), width, kTol);
    EXPECT_NEAR(item.rect.height(), height, kTol);
}

// An auto-sized item: at its place, exactly as wide as its text.
void expectAutoSized(const PlacedItem& item, double left, double top, const QString& text, double points,
                     bool bold) {
    SCOPED_TRACE(item.name.toStdString());
    EXPECT_EQ(item.text, text);
    EXPECT_NEAR(item.rect.left(), left, kTol);
    EXPECT_NEAR(item.rect.top(), top, kTol);
    // Guards the next check, which would also pass if the measure returned zero for both sides.
    // "Vendedor:" has 9 characters and so must be wider than 4.5 mm. An empty text cannot pass
    // here.
    EXPECT_GT(item.rect.width(), 0.5 * text.size());
    // Much tighter than kTol because the expected width is computed and not a rounded literal: the
    // layout has to use the same measure with the same font.
    EXPECT_NEAR(item.rect.width(), rp::TextMeasure::widthMm(item.font, text), 1e-6);
    EXPECT_EQ(item.font.family, QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(item.font.pointSize, points);
    EXPECT_EQ(item.font.bold, bold);
}

// What is expected of one fixed-width column. The top and height are left out because expectFields
// applies the same ones to each field of a band.
struct Field {
    const char* name;
    double left;
    double width;
    Qt::Alignment alignment;
    const char* text;
};

// Checks one printed line of a band. occurrence counts from 0 over the whole document, not per
// page or per order, and bandTop is the top of the band, not of the text.
void expectFields(const ReportDocument& doc, const QString& band, int occurrence, double bandTop,
                  double points, const std::vector<Field>& fields) {
    for (const Field& f : fields) {
        const QVector<PlacedItem> found = itemsOf(doc, band, QString::fromLatin1(f.name));
        // Protects the at() below. A missing line ends this helper at once, leaving the remaining
        // fields unchecked, while the test itself continues.
        ASSERT_GT(found.size(), occurrence) << f.name;
        const PlacedItem& item = found.at(occurrence);
        // Fields sit 0.26 mm below the top of their band: with the band at 22.23 the text box
        // starts at 22.49.
        expectRect(item, f.left, bandTop + 0.26, f.width, 4.50);
        EXPECT_EQ(item.alignment, f.alignment) << f.name;
        EXPECT_EQ(item.text, QString::fromUtf8(f.text)) << f.name;
        EXPECT_DOUBLE_EQ(item.font.pointSize, points) << f.name;
        EXPECT_FALSE(item.font.bold) << f.name;
    }
}

// The top of the page, which both reports share. The column headings differ between them and are
// checked by each test. It uses only(), so it works on documents of a single page.
void expectCommonHeader(const ReportDocument& doc, const QString& nome, const QString& dataHora) {
    const PlacedItem frame = only(doc, "cabecalho", "moldura");
    EXPECT_EQ(frame.kind, PlacedItem::Kind::Rectangle);
    // The frame spans the full 190 mm of printable width, starting at its corner.
    expectRect(frame, 0, 0, 190, 17.73);

    const PlacedItem title = only(doc, "cabecalho", "titulo");
    EXPECT_EQ(title.text, kTitle);
    // The title has a fixed box and is centred inside that box, not across the page.
    expectRect(title, 1.85, 1.06, 71.97, 4.50);
    EXPECT_EQ(title.alignment, Qt::AlignHCenter);
    EXPECT_TRUE(title.font.bold);
    EXPECT_DOUBLE_EQ(title.font.pointSize, 10);

    expectAutoSized(only(doc, "cabecalho", "rotuloVendedor"), 4.23, 7.14, "Vendedor:", 10, false);
    expectAutoSized(only(doc, "cabecalho", "rotuloData"), 11.64, 11.91, "Data:", 10, false);
    const PlacedItem rep = only(doc, "cabecalho", "vendedor");
    // Only the text and the top left corner of the rep's name are checked; its width is not.
    EXPECT_EQ(rep.text, nome);
    EXPECT_NEAR(rep.rect.left(), 21.17, kTol);
    EXPECT_NEAR(rep.rect.top(), 7.14, kTol);
    expectAutoSized(only(doc, "cabecalho", "dataHora"), 21.17, 11.91, dataHora, 10, false);
}

// The synthetic report: one line per order, in 8 point, with bold headings.
TEST_F(ReportLayout, SinteticoHeaderColumnsAndOrderLine) {
    // A second rep with a lower code, so that a look-up that simply took the first row would print
    // the wrong name.
    addRep(QStringLiteral("000007"), QStringLiteral("OUTRO VENDEDOR"));
    addRep(QStringLiteral("000012"), QStringLiteral("JOSÉ DA CONCEIÇÃO"));
    addOrder({.numero = QStringLiteral("123"), .total = 1234.5});

    // The code box holds the text; the look-up uses it as a number written "000000".
    const ReportDocument doc = sintetico(QStringLiteral("12"));
    ASSERT_EQ(doc.pages.size(), 1);
    EXPECT_EQ(doc.title, kTitle);
    EXPECT_DOUBLE_EQ(doc.setup.printableWidth(), 190);
    EXPECT_DOUBLE_EQ(doc.setup.printableHeight(), 277);
    expectCommonHeader(doc, QStringLiteral("JOSÉ DA CONCEIÇÃO"), QStringLiteral("15/03/2026 14:30:05"));

    // Headings have positions of their own and do not always line up with the data: colHora starts
    // at 30.96 while the HORA field starts at 30.69, and colTotal at 170.39 against 171.71 for
    // VLTOTAL.
    const struct {
        const char* name;
        double left;
        const char* text;
    } heads[] = {{"colPedido", 1.32, "Pedido"},
                 {"colData", 14.02, "Data"},
                 {"colHora", 30.96, "Hora"},
                 {"colCliente", 46.30, "Cliente"},
                 {"colForma", 106.10, "Forma de Pagamento"},
                 {"colTipo", 142.08, "Tipo de Pagto"},
                 {"colTotal", 170.39, "Total Pedido"}};
    for (const auto& h : heads)
        expectAutoSized(only(doc, "cabecalho", h.name), h.left, 18.26, h.text, 8, true);

    // The order line starts right below the 22.23 mm header.
    expectFields(doc, "detalhe", 0, 22.23, 8,
                 {{"NUMERO", 1.59, 11.91, Qt::AlignLeft, "123"},
                  {"DATA", 14.02, 16.67, Qt::AlignLeft, "15/03/2026"},
                  {"HORA", 30.69, 14.29, Qt::AlignLeft, "09:45"},
                  {"NOMECLIENTE", 46.30, 58.74, Qt::AlignLeft, "MERCADO BOM PREÇO"},
                  {"NOMEFORMA", 106.10, 33.87, Qt::AlignLeft, "A PRAZO 30 DIAS"},
                  {"TIPOPAGTO", 142.35, 23.28, Qt::AlignLeft, "BOLETO"},
                  {"VLTOTAL", 171.71, 16.93, Qt::AlignRight, "1.234,50"}});
}

// The analytic report: each order line is followed by the item headings, its items and a gap.
// Positions are built up from band heights, so a changed height shifts everything below it.
TEST_F(ReportLayout, AnaliticoHeaderOrderLineItemsAndFooterGap) {
    addRep(QStringLiteral("000012"), QStringLiteral("MARIA"));
    addOrder({.numero = QStringLiteral("77"), .total = 1234.5},
             {{.produto = QStringLiteral("P001"),
               .descricao = QStringLiteral("FEIJÃO CARIOCA 1KG"),
               .quantidade = 2,
               .unitario = 617.25,
               .desconto = 5,
               .total = 1234.5},
              {.produto = QStringLiteral("P002"),
               .descricao = QStringLiteral("ARROZ"),
               .quantidade = 1000,
               .unitario = 1,
               .desconto = 0,
               .total = 1000}});
    addOrder({.numero = QStringLiteral("78"), .ordem = 1});  // no items
    // The operator is on the first order, its second item.
    t.Pedidos.refresh();
    // Parks the window on order 77 and its second item, P002. The last checks of this test look
    // for exactly this position, which differs from where a report reading through these cursors
    // would leave them.
    t.Pedidos.first();
    t.Itens.first();
    t.Itens.next();

    const ReportDocument doc = analitico();
    ASSERT_EQ(doc.pages.size(), 1);
    // The analytic report carries the same title as the synthetic one.
    expectCommonHeader(doc, QStringLiteral("MARIA"), QStringLiteral("15/03/2026 14:30:05"));

    // Unlike in the synthetic report, these headings are 10 point and not bold, and the columns
    // are spaced differently.
    const struct {
        const char* name;
        double left;
        const char* text;
    } heads[] = {{"colPedido", 1.32, "Pedido"},
                 {"colData", 14.02, "Data"},
                 {"colHora", 35.19, "Hora"},
                 {"colCliente", 52.65, "Cliente"},
                 {"colForma", 112.45, "Forma de Pagamento"},
                 {"colTotal", 169.07, "Total Pedido"}};
    for (const auto& h : heads)
        expectAutoSized(only(doc, "cabecalho", h.name), h.left, 18.26, h.text, 10, false);
    // The payment type is printed by the synthetic report alone, so neither its heading nor its
    // field may appear here.
    EXPECT_TRUE(itemsOf(doc, "cabecalho", "colTipo").isEmpty());
    EXPECT_TRUE(itemsOf(doc, "detalhe", "TIPOPAGTO").isEmpty());

    // Order 77 at 22.75; its items at +14.29 and +5.03; the 7.41 gap; then order 78.
    const double order1 = 22.75, item1 = order1 + 14.29, item2 = item1 + 5.03, order2 = item2 + 5.03 + 7.41;
    // The sums above give 22.75 for the first order, 37.04 and 42.07 for its items and 54.51 for
    // the second order. The number is right-aligned here, while the synthetic report aligns it
    // left.
    expectFields(doc, "detalhe", 0, order1, 10,
                 {{"NUMERO", 0.26, 11.91, Qt::AlignRight, "77"},
                  {"DATA", 14.02, 19.58, Qt::AlignLeft, "15/03/2026"},
                  {"HORA", 34.92, 17.20, Qt::AlignLeft, "09:45"},
                  {"NOMECLIENTE", 52.65, 58.74, Qt::AlignLeft, "MERCADO BOM PREÇO"},
                  {"NOMEFORMA", 112.45, 50.01, Qt::AlignLeft, "A PRAZO 30 DIAS"},
                  {"VLTOTAL", 170.92, 16.93, Qt::AlignRight, "1.234,50"}});
    const struct {
        const char* name;
        double left;
        const char* text;
    } itemHeads[] = {{"colProduto", 1.32, "Produto"}, {"colDescricao", 16.14, "Descrição do Produto"},
                     {"colQuant", 128.32, "Quant."},  {"colPreco", 144.99, "Preço"},
                     {"colDesc", 157.69, "% Desc"},   {"colVlTotal", 172.51, "Vlr. Total"}};
    // The item headings belong to the order's band, 9.26 mm below its top, so they print once per
    // order: at 32.01 for order 77 and at 63.77 for order 78, although that one has no items.
    for (const auto& h : itemHeads) {
        const QVector<PlacedItem> perOrder = itemsOf(doc, "detalhe", h.name);
        ASSERT_EQ(perOrder.size(), 2) << h.name;
        expectAutoSized(perOrder.at(0), h.left, order1 + 9.26, h.text, 10, false);
        expectAutoSized(perOrder.at(1), h.left, order2 + 9.26, h.text, 10, false);
    }

    // Quantities print with three decimals, prices and totals with two, and the discount with one.
    expectFields(doc, "itens", 0, item1, 10,
                 {{"PRODUTO", 1.59, 13.49, Qt::AlignLeft, "P001"},
                  {"DESCRICAO", 16.40, 106.63, Qt::AlignLeft, "FEIJÃO CARIOCA 1KG"},
                  {"QUANTIDADE", 125.41, 13.49, Qt::AlignRight, "2,000"},
                  {"VL_UNITARIO", 141.02, 13.49, Qt::AlignRight, "617,25"},
                  {"PERC_DESC", 156.90, 13.49, Qt::AlignRight, "5,0"},
                  {"VL_TOTAL", 173.30, 13.49, Qt::AlignRight, "1.234,50"}});
    // The thousands separator applies to quantities as well: 1000 prints as 1.000,000.
    expectFields(doc, "itens", 1, item2, 10,
                 {{"PRODUTO", 1.59, 13.49, Qt::AlignLeft, "P002"},
                  {"QUANTIDADE", 125.41, 13.49, Qt::AlignRight, "1.000,000"},
                  {"VL_TOTAL", 173.30, 13.49, Qt::AlignRight, "1.000,00"}});

    // The order without items: its line, then one blank item line.
    expectFields(doc, "detalhe", 1, order2, 10,
                 {{"NUMERO", 0.26, 11.91, Qt::AlignRight, "78"},
                  {"VLTOTAL", 170.92, 16.93, Qt::AlignRight, "100,00"}});
    expectFields(doc, "itens", 2, order2 + 14.29, 10,
                 {{"PRODUTO", 1.59, 13.49, Qt::AlignLeft, ""},
                  {"DESCRICAO", 16.40, 106.63, Qt::AlignLeft, ""},
                  {"QUANTIDADE", 125.41, 13.49, Qt::AlignRight, ""},
                  {"VL_TOTAL", 173.30, 13.49, Qt::AlignRight, ""}});
    // Two items and the one blank line: the blank stands in for missing items and is not added
    // after real ones.
    EXPECT_EQ(itemsOf(doc, "itens", "PRODUTO").size(), 3);
    // The footer is empty: nothing of it is on the page, only its gap.
    for (const PlacedItem& item : doc.pages.first().items) EXPECT_NE(item.band, QStringLiteral("rodape"));

    // The report walks cursors of its own: the window's stay on the order and item they were on.
    EXPECT_FALSE(t.Pedidos.eof());
    // Still where the test parked them before the layout.
    EXPECT_EQ(t.Pedidos.text(QStringLiteral("NUMERO")), QStringLiteral("77"));
    EXPECT_EQ(t.Itens.text(QStringLiteral("PRODUTO")), QStringLiteral("P002"));
}

// A report reads the staging through cursors of its own, whether made from
// the registry alone or from the tables start-up hands over: the orders the
// window shows, in its order, read again at each report; the window's cursors
// neither move nor lose the row being typed.
TEST_F(ReportLayout, ReadsTheStagingOnItsOwnAndLeavesTheWindowsCursorsAlone) {
    // Covers both ways of building a report, with the window in its most fragile state: between
    // orders and with an unsaved item.
    addRep(QStringLiteral("000012"), QStringLiteral("MARIA"));
    // Stored out of the cursor order, which is SEQ then ORDEM.
    addOrder({.numero = QStringLiteral("3"), .ordem = 2}, {{.produto = QStringLiteral("P3")}});
    // Stored as 3, 1, 2, so a report that read the rows in storage order would fail the checks for
    // 1, 2, 3.
    addOrder({.numero = QStringLiteral("1"), .ordem = 0},
             {{.produto = QStringLiteral("P1A")}, {.produto = QStringLiteral("P1B")}});
    addOrder({.numero = QStringLiteral("2"), .ordem = 1}, {{.produto = QStringLiteral("P2")}});
    // Brings the rows into cursor order, after which position 1, counted from 0, is order 2.
    // Before the refresh the position need not mean that order.
    t.Pedidos.refresh();
    t.Pedidos.moveTo(1);  // order 2
    t.Itens.first();
    // Makes sure that the item cursor followed the move to order 2, as the typed item below must
    // belong to that order.
    ASSERT_EQ(t.Itens.text(QStringLiteral("PRODUTO")), QStringLiteral("P2"));

    // The texts of one field in print order, so that a whole column can be compared in one step.
    auto texts = [](const ReportDocument& doc, const QString& band, const QString& name) {
        QStringList found;
        for (const PlacedItem& item : itemsOf(doc, band, name)) found << item.text;
        return found;
    };
    for (const bool fromTables : {false, true}) {
        SCOPED_TRACE(fromTables ? "from the tables" : "from the registry");
        // Appended anew in each pass, as the pass ends by cancelling it.
        t.Itens.append();  // the operator is typing a new item of order 2
        t.Itens.setText(QStringLiteral("PRODUTO"), QStringLiteral("DIGITANDO"));
        // The spies are created after the append and the typing, so moves caused by the test's own
        // preparation are not counted.
        QSignalSpy pedidosMoved(&t.Pedidos, &rp::Cursor::moved);
        QSignalSpy itensMoved(&t.Itens, &rp::Cursor::moved);
        const auto sintetico = fromTables ? std::make_unique<rp::TRelSintetico>(t)
                                          : std::make_unique<rp::TRelSintetico>(install.databases());
        const auto analitico = fromTables ? std::make_unique<rp::TRelAnalitico>(t)
                                          : std::make_unique<rp::TRelAnalitico>(install.databases());

        // Built from the registry or from the tables, a report must list the same orders, although
        // the window stands on the second one.
        EXPECT_EQ(texts(sintetico->layout(QStringLiteral("12"), now), "detalhe", "NUMERO"),
                  QStringList({"1", "2", "3"}));
        const ReportDocument doc = analitico->layout(QStringLiteral("12"), now);
        EXPECT_EQ(texts(doc, "detalhe", "NUMERO"), QStringList({"1", "2", "3"}));
        // Items come grouped by order, and DIGITANDO is absent: a row not yet posted is not part
        // of the staging that the report reads.
        EXPECT_EQ(texts(doc, "itens", "PRODUTO"), QStringList({"P1A", "P1B", "P2", "P3"}));
        // Writing the PDF is included for its effect on the cursors, which the checks below cover
        // together with both layouts. The content of the file is not examined.
        analitico->writePdf(QStringLiteral("12"), install.path(QStringLiteral("analitico.pdf")));

        EXPECT_EQ(pedidosMoved.count(), 0);
        EXPECT_EQ(itensMoved.count(), 0);
        EXPECT_EQ(t.Pedidos.text(QStringLiteral("NUMERO")), QStringLiteral("2"));
        // Insert state and the typed text together show that the row was neither posted nor
        // dropped.
        EXPECT_EQ(t.Itens.state(), rp::Cursor::State::Insert);
        EXPECT_EQ(t.Itens.text(QStringLiteral("PRODUTO")), QStringLiteral("DIGITANDO"));
        // Drops the typed row so that the second pass starts from the same four items.
        t.Itens.cancel();
    }

    // An order stored by another writer since the last report is in the next one.
    rp::TRelSintetico sintetico(install.databases());
    EXPECT_EQ(texts(sintetico.layout(QStringLiteral("12"), now), "detalhe", "NUMERO"),
              QStringList({"1", "2", "3"}));
    // Written by SQL behind the cursors, and no cursor is refreshed afterwards. ORDEM 3 sorts it
    // after the orders already stored with 0 to 2.
    install.exec(QStringLiteral("RECEBER"),
                 QStringLiteral("INSERT INTO Pedidos (NUMERO, SEQ, ORDEM) VALUES (?, 0, 3)"),
                 {QStringLiteral("4")});
    // The same report object as before the insert, so it has to read the rows again at each layout
    // and not keep those of the first.
    EXPECT_EQ(texts(sintetico.layout(QStringLiteral("12"), now), "detalhe", "NUMERO"),
              QStringList({"1", "2", "3", "4"}));
}

// The same stored values laid out under two locales: separators change, while the number of
// decimals stays.
TEST_F(ReportLayout, NumbersFollowTheRegionalSettings) {
    // Values chosen to show rounding: 12.26 becomes 12.3 with one decimal, and 1234567.891 becomes
    // 1,234,567.89 with two.
    addOrder({.numero = QStringLiteral("1"), .total = 1234.5},
             {{.quantidade = 2, .unitario = 1234567.891, .desconto = 12.26, .total = 0.5}});
    const struct {
        QLocale locale;
        const char* total;
        const char* quantidade;
        const char* unitario;
        const char* desconto;
        const char* itemTotal;
    } cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "1.234,50", "2,000", "1.234.567,89", "12,3", "0,50"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,234.50", "2.000", "1,234,567.89", "12.3",
         "0.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Has to be in place before the layouts, so that the reports and the Regional calls they
        // are compared with work under the same locale.
        const rp::test::LocaleGuard guard(c.locale);
        const ReportDocument sint = sintetico();
        EXPECT_EQ(only(sint, "detalhe", "VLTOTAL").text, QString::fromLatin1(c.total));
        // The order's date was stored once, before the loop, yet it must print in the format of
        // the current locale. The expectation is therefore computed, not written out.
        EXPECT_EQ(only(sint, "detalhe", "DATA").text, rp::Regional::dateToText(QDate(2026, 3, 15)));
        const ReportDocument anal = analitico();
        EXPECT_EQ(only(anal, "detalhe", "VLTOTAL").text, QString::fromLatin1(c.total));
        EXPECT_EQ(only(anal, "itens", "QUANTIDADE").text, QString::fromLatin1(c.quantidade));
        EXPECT_EQ(only(anal, "itens", "VL_UNITARIO").text, QString::fromLatin1(c.unitario));
        EXPECT_EQ(only(anal, "itens", "PERC_DESC").text, QString::fromLatin1(c.desconto));
        EXPECT_EQ(only(anal, "itens", "VL_TOTAL").text, QString::fromLatin1(c.itemTotal));
        EXPECT_EQ(only(anal, "cabecalho", "dataHora").text, rp::Regional::dateTimeText(now));
    }
}

// An empty staging is not an error: both reports print their header and a single blank line.
TEST_F(ReportLayout, NothingStagedGivesOnePageWithBlankLines) {
    addRep(QStringLiteral("000012"), QStringLiteral("MARIA"));

    const ReportDocument sint = sintetico();
    ASSERT_EQ(sint.pages.size(), 1);
    expectCommonHeader(sint, QStringLiteral("MARIA"), QStringLiteral("15/03/2026 14:30:05"));
    // The total is blank, not 0,00, so an empty report cannot be read as an order worth nothing.
    expectFields(
        sint, "detalhe", 0, 22.23, 8,
        {{"NUMERO", 1.59, 11.91, Qt::AlignLeft, ""}, {"VLTOTAL", 171.71, 16.93, Qt::AlignRight, ""}});
    EXPECT_EQ(itemsOf(sint, "detalhe", "NUMERO").size(), 1);

    // The blank order line still carries the item heads, then one blank item line.
    const ReportDocument anal = analitico();
    ASSERT_EQ(anal.pages.size(), 1);
    expectFields(
        anal, "detalhe", 0, 22.75, 10,
        {{"NUMERO", 0.26, 11.91, Qt::AlignRight, ""}, {"VLTOTAL", 170.92, 16.93, Qt::AlignRight, ""}});
    expectAutoSized(only(anal, "detalhe", "colProduto"), 1.32, 22.75 + 9.26, "Produto", 10, false);
    // 37.04 mm, the same place as the first item of a real order, since the blank order line takes
    // its full height.
    expectFields(
        anal, "itens", 0, 22.75 + 14.29, 10,
        {{"PRODUTO", 1.59, 13.49, Qt::AlignLeft, ""}, {"VL_TOTAL", 173.30, 13.49, Qt::AlignRight, ""}});
    EXPECT_EQ(itemsOf(anal, "itens", "PRODUTO").size(), 1);
}

// The code is turned into a number and written back with six digits before the search, so "12" and
// "0000012" both become 000012.
TEST_F(ReportLayout, RepCodeLookUp) {
    addRep(QStringLiteral("000012"), QStringLiteral("MARIA"));
    // A rep whose stored code is literally what the user may type. Searching for the raw text "12"
    // would print this name, so the case proves that the padded form is used.
    addRep(QStringLiteral("12"), QStringLiteral("NÃO É ESTE"));
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"000012", "MARIA"},
        {"12", "MARIA"},  // read as a number and written "000000"
        {"000099", ""},   // no rep with that code: the report still prints, nameless
        {"0000012", "MARIA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A fresh report for each code, so no case can pass on a name left by the one before.
        // Reuse of a report is tested separately below.
        EXPECT_EQ(only(sintetico(QString::fromLatin1(c.code)), "cabecalho", "vendedor").text,
                  QString::fromUtf8(c.name));
        EXPECT_EQ(only(analitico(QString::fromLatin1(c.code)), "cabecalho", "vendedor").text,
                  QString::fromUtf8(c.name));
    }

    // After a hit, a miss must not print the rep the cursor still stands on.
    rp::TRelSintetico rel(t);
    EXPECT_EQ(only(rel.layout(QStringLiteral("000012"), now), "cabecalho", "vendedor").text,
              QStringLiteral("MARIA"));
    // The comparison holds for any empty text, as Qt treats a null and an empty QString as equal.
    EXPECT_EQ(only(rel.layout(QStringLiteral("000013"), now), "cabecalho", "vendedor").text, QString());

    // A code that is not a number stops the report before anything is laid out.
    addOrder({.numero = QStringLiteral("1")});
    // Gives the cursor a row to stand on, so that the check after the two throws can tell whether
    // it was run to the end.
    t.Pedidos.first();
    EXPECT_THROW(rel.layout(QStringLiteral("00012A"), now), rp::ConversionError);
    rp::TRelAnalitico anal(t);
    // Blanks are not taken as 0 or as "no rep": they fail the conversion like letters do.
    EXPECT_THROW(anal.layout(QStringLiteral("   "), now), rp::ConversionError);
    EXPECT_FALSE(t.Pedidos.eof());
}

// The time is left out only when it is exactly zero; one second past midnight already prints it in
// full. No rep is staged here, which does not keep the header from printing.
TEST_F(ReportLayout, DateTimeLeavesOutExactMidnight) {
    rp::TRelSintetico rel(t);
    EXPECT_EQ(only(rel.layout(QStringLiteral("1"), QDateTime(QDate(2026, 1, 2), QTime(0, 0))), "cabecalho",
                   "dataHora")
                  .text,
              QStringLiteral("02/01/2026"));
    EXPECT_EQ(only(rel.layout(QStringLiteral("1"), QDateTime(QDate(2026, 1, 2), QTime(0, 0, 1))), "cabecalho",
                   "dataHora")
                  .text,
              QStringLiteral("02/01/2026 00:00:01"));
}

// Text that is too wide is cut at a blank to what fits on one line, but a single word is never
// cut. The expected cuts depend on the font size as well as on the box.
TEST_F(ReportLayout, TextWiderThanItsItemKeepsItsFirstLine) {
    // Within the widths of NOMECLIENTE (40) and DESCRICAO (50), so stored whole.
    const QString cliente = QStringLiteral("COMERCIAL DE ALIMENTOS SÃO JOÃO BATISTA");
    const QString descricao = QStringLiteral("QUEIJO MUÇARELA FATIADO MAXIMO MOMENTO EMBALAGEM");
    // If the sample outgrew its column, the stored text might no longer be the one the cut is
    // compared with.
    ASSERT_LE(cliente.size(), 40);
    ASSERT_LE(descricao.size(), 50);
    addOrder({.numero = QStringLiteral("9"), .cliente = cliente},
             {{.produto = QStringLiteral("ABCDEFGHIJKLMNOPQRST"),
               .descricao = descricao,
               .quantidade = 12345,
               .total = 1234567.5}});
    const ReportDocument sint = sintetico();
    const ReportDocument anal = analitico();

    // The same customer in the same 58.74 mm box loses one more word at 10 point than at 8.
    const struct {
        PlacedItem item;
        QString stored;
        const char* firstLine;
    } cases[] = {
        {only(sint, "detalhe", "NOMECLIENTE"), cliente,
         "COMERCIAL DE ALIMENTOS SÃO JOÃO"},                                            // 8 pt in 58.74 mm
        {only(anal, "detalhe", "NOMECLIENTE"), cliente, "COMERCIAL DE ALIMENTOS SÃO"},  // 10 pt in 58.74 mm
        {only(anal, "itens", "DESCRICAO"), descricao, "QUEIJO MUÇARELA FATIADO MAXIMO MOMENTO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.name.toStdString());
        const QString& text = c.item.text;
        EXPECT_EQ(text, QString::fromUtf8(c.firstLine));
        // Whole words that fit; one more word would not.
        ASSERT_LT(text.size(), c.stored.size());
        EXPECT_TRUE(c.stored.startsWith(text));
        // The cut falls exactly on a blank, and that blank is not printed.
        EXPECT_EQ(c.stored.at(text.size()), QLatin1Char(' '));
        EXPECT_LE(rp::TextMeasure::widthMm(c.item.font, text), c.item.rect.width());
        // The search starts past the blank at the cut. At 10 point the text has 26 characters, the
        // next blank is at 31, and oneMore ends in "JOÃO". At 8 point only "BATISTA" is left, no
        // blank follows, and the whole text is taken.
        const int nextBlank = c.stored.indexOf(QLatin1Char(' '), text.size() + 1);
        const QString oneMore = nextBlank < 0 ? c.stored : c.stored.left(nextBlank);
        // Together with the width check above this proves the cut is the longest that fits, not
        // merely one that fits.
        EXPECT_GT(rp::TextMeasure::widthMm(c.item.font, oneMore), c.item.rect.width());
    }

    // A single word wider than its item has nowhere to break: a code or an
    // amount prints whole rather than as another value.
    const struct {
        // One case each for a code, a quantity and an amount, all in boxes of 13.49 mm.
        const char* field;
        const char* text;
    } whole[] = {
        {"PRODUTO", "ABCDEFGHIJKLMNOPQRST"}, {"QUANTIDADE", "12.345,000"}, {"VL_TOTAL", "1.234.567,50"}};
    for (const auto& w : whole) {
        SCOPED_TRACE(w.field);
        const PlacedItem item = only(anal, "itens", w.field);
        EXPECT_EQ(item.text, QString::fromUtf8(w.text));
        // The box keeps its width and the text runs over it.
        EXPECT_NEAR(item.rect.width(), 13.49, kTol);
        // Shows that the sample really is too wide; if it fitted, the case would prove nothing.
        EXPECT_GT(rp::TextMeasure::widthMm(item.font, item.text), item.rect.width());
    }
}

// The synthetic report over two pages: 277 - 22.23 leaves 254.77 mm, and 254.77 / 4.50 is 56.6, so
// 56 whole lines fit and 4 of the 60 go on.
TEST_F(ReportLayout, PageBreaksRepeatTheHeader) {
    addRep(QStringLiteral("000012"), QStringLiteral("MARIA"));
    // 56 order lines of 4.50 mm fit below the 22.23 mm header in 277 mm.
    for (int i = 0; i < 60; ++i)
        addOrder({.numero = QString::number(1000 + i), .seq = 0, .ordem = double(i)});

    const ReportDocument sint = sintetico();
    ASSERT_EQ(sint.pages.size(), 2);
    for (const ReportPage& page : sint.pages) {
        EXPECT_EQ(itemsOf(page, "cabecalho", "titulo").size(), 1);
        // value(0) gives a blank item when the header is missing, so the check fails without
        // reading out of range.
        EXPECT_EQ(itemsOf(page, "cabecalho", "vendedor").value(0).text, QStringLiteral("MARIA"));
        EXPECT_EQ(itemsOf(page, "cabecalho", "colTotal").size(), 1);
        expectInsideOrInTheBottomMargin(page);
    }
    const QVector<PlacedItem> first = itemsOf(sint.pages[0], "detalhe", "NUMERO");
    const QVector<PlacedItem> second = itemsOf(sint.pages[1], "detalhe", "NUMERO");
    ASSERT_EQ(first.size(), 56);
    ASSERT_EQ(second.size(), 4);
    // Numbers start at 1000, so the 56th order is 1055. With 1056 opening the next page, no order
    // is lost or printed twice at the break.
    EXPECT_EQ(first.last().text, QStringLiteral("1055"));
    EXPECT_EQ(second.first().text, QStringLiteral("1056"));
    EXPECT_NEAR(second.first().rect.top(), 22.23 + 0.26, kTol);
    // The fourth line of the second page, at 35.99 mm: line positions restart below the repeated
    // header.
    EXPECT_NEAR(second.last().rect.top(), 22.23 + 3 * 4.50 + 0.26, kTol);

    // Every page numbered in its bottom margin; after the last order, the count and the total.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(itemsOf(sint.pages[i], "margemInferior", "pagina").value(0).text,
                  QStringLiteral("Página %1 de 2").arg(i + 1));
    // The totals follow the last order directly: four lines end at 40.23 mm and the text starts
    // 1.0 mm lower.
    const PlacedItem count = itemsOf(sint.pages[1], "totais", "contagem").value(0);
    EXPECT_EQ(count.text, QStringLiteral("60 pedidos"));
    EXPECT_NEAR(count.rect.top(), 22.23 + 4 * 4.50 + 1.0, kTol);
    EXPECT_EQ(itemsOf(sint.pages[1], "totais", "totalGeral").value(0).text,
              QStringLiteral("6.000,00"));  // 60 orders of 100,00
    // Totals appear once, at the end of the report, and not as a subtotal on each page.
    EXPECT_TRUE(itemsOf(sint.pages[0], "totais", "contagem").isEmpty());
}

// A page break in the middle of one order's items: 277 - 37.04 leaves 239.96 mm, and at 5.03 mm a
// line that is 47 items, with 3 carried over.
TEST_F(ReportLayout, AnaliticoBreaksInsideTheItemsOfAnOrder) {
    // 22.75 + 14.29 leaves room for 47 item lines of 5.03 mm on the first page.
    QVector<Item> items;
    // Zero-padded codes P000 to P049 show by their number which item stands at the break.
    for (int i = 0; i < 50; ++i)
        items.append({.produto = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))});
    addOrder({.numero = QStringLiteral("500")}, items);
    // A default item, so that order 501 prints a real line and counts in the totals.
    addOrder({.numero = QStringLiteral("501"), .ordem = 1}, {Item{}});

    const ReportDocument doc = analitico();
    ASSERT_EQ(doc.pages.size(), 2);
    const QVector<PlacedItem> firstPage = itemsOf(doc.pages[0], "itens", "PRODUTO");
    const QVector<PlacedItem> secondPage = itemsOf(doc.pages[1], "itens", "PRODUTO");
    ASSERT_EQ(firstPage.size(), 47);
    EXPECT_EQ(firstPage.last().text, QStringLiteral("P046"));
    // Three items left of order 500 and the one of order 501.
    ASSERT_EQ(secondPage.size(), 4);
    EXPECT_EQ(secondPage.first().text, QStringLiteral("P047"));
    // The second page opens with the page header, the items go on below it.
    EXPECT_EQ(itemsOf(doc.pages[1], "cabecalho", "titulo").size(), 1);
    // The first carried item starts directly below the page header: the order line and the item
    // headings are not repeated for an order that continues.
    EXPECT_NEAR(secondPage.first().rect.top(), 22.75 + 0.26, kTol);
    // Then the footer gap and order 501 with its item.
    const PlacedItem next = itemsOf(doc.pages[1], "detalhe", "NUMERO").value(0);
    // Also shows that order 500 has no second order line, as 501 is the first one on this page.
    EXPECT_EQ(next.text, QStringLiteral("501"));
    // 45.51 mm: three item lines take 15.09 mm, then come the gap of 7.41 and the field offset of
    // 0.26.
    EXPECT_NEAR(next.rect.top(), 22.75 + 3 * 5.03 + 7.41 + 0.26, kTol);
    for (const ReportPage& page : doc.pages) expectInsideOrInTheBottomMargin(page);
    // The analytic report counts items too: 50 and 1 over both pages, not only those on the last
    // one.
    EXPECT_EQ(itemsOf(doc.pages[1], "totais", "contagem").value(0).text,
              QStringLiteral("2 pedidos, 51 itens"));
    EXPECT_EQ(itemsOf(doc.pages[1], "margemInferior", "pagina").value(0).text,
              QStringLiteral("Página 2 de 2"));
}

}  // namespace
