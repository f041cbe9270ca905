/*
 * Describes the analytic report as bands and lets BandEngine print them: column heads on every
 * page, then for each order its line, the heads of its items, the items and a gap, and at the end
 * a line of totals. All positions are millimetres from the band's top left corner, so heads and
 * fields line up only because their left edges are matched by hand.
 */
#include "reports/relatorioanalitico.h"

#include "data/base/regional.h"
#include "data/windowcursors.h"
#include "reports/bandengine.h"
#include "reports/reportheader.h"

namespace rp {

TRelAnalitico::TRelAnalitico(DatabaseRegistry& databases) : ReceivedOrdersReport(databases) {}

// Delegates with the registry alone; tabelas isn't kept and needn't outlive the constructor.
TRelAnalitico::TRelAnalitico(WindowCursors& tabelas) : TRelAnalitico(tabelas.databases()) {}

ReportDocument TRelAnalitico::layout(const QString& representante, const QDateTime& agora) {
    const QString nome = ReportHeader::nomeVendedor(Vendedores(), representante);
    const ReportFont font{QStringLiteral("Arial"), 10, false};
    // Shared by the fields of the order and item lines: text runs from 0.26 to 4.76 mm, inside the
    // 5.03 mm item band.
    constexpr double top = 0.26, height = 4.50;

    // No payment-type column here: the order line shows the payment form's name only.
    Band header = ReportHeader::band(22.75, nome, agora);
    // At 18.26 in a 22.75 mm band, the heads sit at the foot of the page header, right above the
    // first order.
    addHeads(header, 18.26, font,
             {{"colPedido", 1.32, "Pedido"},
              {"colData", 14.02, "Data"},
              {"colHora", 35.19, "Hora"},
              {"colCliente", 52.65, "Cliente"},
              {"colForma", 112.45, "Forma de Pagamento"},
              {"colTotal", 169.07, "Total Pedido"}});

    Band detail;
    detail.name = QStringLiteral("detalhe");
    // Room for two lines: the order's fields at the top and, from 9.26, the heads of its items. An
    // order with three items takes 14.29 + 3 × 5.03 + 7.41 = 36.79 mm with its footer.
    detail.height = 14.29;
    detail.items = {
        BandItem::dataField(QStringLiteral("NUMERO"), 0.26, top, 11.91, height, font, Qt::AlignRight),
        BandItem::dataField(QStringLiteral("DATA"), 14.02, top, 19.58, height, font, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("HORA"), 34.92, top, 17.20, height, font, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("NOMECLIENTE"), 52.65, top, 58.74, height, font, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("NOMEFORMA"), 112.45, top, 50.01, height, font, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("VLTOTAL"), 170.92, top, 16.93, height, font, Qt::AlignRight,
                            QStringLiteral("###,###,##0.00")),
    };
    // Must follow the assignment to detail.items, which would otherwise replace these heads. They
    // belong to the order's band, so they aren't repeated when its items run on to another page.
    addHeads(detail, 9.26, font,
             {{"colProduto", 1.32, "Produto"},
              {"colDescricao", 16.14, "Descrição do Produto"},
              {"colQuant", 128.32, "Quant."},
              {"colPreco", 144.99, "Preço"},
              {"colDesc", 157.69, "% Desc"},
              {"colVlTotal", 172.51, "Vlr. Total"}});

    // Printed once per item. Its fields are narrower than the columns of the order line above, and
    // text too wide for a box is cut to its first line.
    Band item;
    item.name = QStringLiteral("itens");
    item.height = 5.03;
    item.items = {
        BandItem::dataField(QStringLiteral("PRODUTO"), 1.59, top, 13.49, height, font, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("DESCRICAO"), 16.40, top, 106.63, height, font, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("QUANTIDADE"), 125.41, top, 13.49, height, font, Qt::AlignRight,
                            QStringLiteral("###,##0.000")),
        BandItem::dataField(QStringLiteral("VL_UNITARIO"), 141.02, top, 13.49, height, font, Qt::AlignRight,
                            QStringLiteral("###,###,##0.00")),
        BandItem::dataField(QStringLiteral("PERC_DESC"), 156.90, top, 13.49, height, font, Qt::AlignRight,
                            QStringLiteral("###,##0.0")),
        BandItem::dataField(QStringLiteral("VL_TOTAL"), 173.30, top, 13.49, height, font, Qt::AlignRight,
                            QStringLiteral("###,###,##0.00")),
    };

    // Empty: it only leaves a gap before the next order.
    Band footer;
    footer.name = QStringLiteral("rodape");
    // The height alone makes the gap, since the engine moves down by it even with no items.
    footer.height = 7.41;

    BandEngine engine;
    engine.setPageHeader(std::move(header));
    // Pedidos() and Itens() both ask for a fresh read of the two cursors, so both are called here,
    // before run() starts to walk them.
    engine.setDetail(Pedidos(), std::move(detail));
    engine.setSubDetail(Itens(), std::move(item), std::move(footer));
    // After the last order: how many orders and items, and their total under the orders' totals.
    engine.setSummary(QStringLiteral("VLTOTAL"), [font](const ReportTotals& totals) {
        // font was captured by copy, so the lambda doesn't depend on the local variable when the
        // engine calls it.
        const ReportFont bold{font.family, font.pointSize, true};
        Band band;
        band.name = QStringLiteral("totais");
        band.height = 6.0;
        // The total's box ends at 150.0 + 37.85 = 187.85 mm, the same right edge as VLTOTAL at
        // 170.92 + 16.93, so the sum stands under the order totals. It is wider to the left
        // because a sum needs more digits. Move one and the other has to follow.
        band.items = {
            BandItem::label(
                QStringLiteral("contagem"), 1.32, 1.0, bold,
                Regional::count(totals.masterRows, QStringLiteral("pedido"), QStringLiteral("pedidos")) +
                    QStringLiteral(", ") +
                    Regional::count(totals.linkedRows, QStringLiteral("item"), QStringLiteral("itens"))),
            BandItem::fixedLabel(QStringLiteral("totalGeral"), 150.0, 1.0, 37.85, 4.50, bold, Qt::AlignRight,
                                 Regional::formatFloat(totals.total, QStringLiteral("###,###,##0.00"))),
        };
        return band;
    });
    engine.setPageNumbers(true);
    // The engine holds pointers to this report's cursors, which live in the base class and so
    // outlast the local engine. With nothing staged, the pages still show a blank order and a
    // blank item, and the totals count zero.
    return engine.run(ReportHeader::title());
}

}  // namespace rp
