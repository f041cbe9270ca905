/*
 * Builds the bands of the one-line-per-order report and has a BandEngine turn them into pages. The
 * header carries the rep's name and the column heads, the detail band repeats over the Pedidos()
 * cursor, and the summary closes with the order count and grand total. layout() draws nothing: it
 * returns placed items, measured in millimetres inside the margins.
 */
#include "reports/relatoriosintetico.h"

#include "data/base/regional.h"
#include "data/windowcursors.h"
#include "reports/bandengine.h"
#include "reports/reportheader.h"

namespace rp {

TRelSintetico::TRelSintetico(DatabaseRegistry& databases) : ReceivedOrdersReport(databases) {}

TRelSintetico::TRelSintetico(WindowCursors& tabelas) : TRelSintetico(tabelas.databases()) {}

ReportDocument TRelSintetico::layout(const QString& representante, const QDateTime& agora) {
    // A code that is not a number throws here, before any band exists; an unknown one gives an
    // empty name and the report is still laid out.
    const QString nome = ReportHeader::nomeVendedor(Vendedores(), representante);

    const ReportFont heads{QStringLiteral("Arial"), 8, true};
    Band header = ReportHeader::band(22.23, nome, agora);
    // The heads sit at 18.26, just below the header frame, which ends at 17.73.
    addHeads(header, 18.26, heads,
             {{"colPedido", 1.32, "Pedido"},
              {"colData", 14.02, "Data"},
              {"colHora", 30.96, "Hora"},
              {"colCliente", 46.30, "Cliente"},
              {"colForma", 106.10, "Forma de Pagamento"},
              {"colTipo", 142.08, "Tipo de Pagto"},
              {"colTotal", 170.39, "Total Pedido"}});

    const ReportFont line{QStringLiteral("Arial"), 8, false};
    constexpr double top = 0.26, height = 4.50;
    Band detail;
    detail.name = QStringLiteral("detalhe");
    detail.height = 4.50;
    // Each field must end before the next begins: NUMERO ends at 1.59 + 11.91 = 13.50, DATA starts
    // at 14.02.
    detail.items = {
        BandItem::dataField(QStringLiteral("NUMERO"), 1.59, top, 11.91, height, line, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("DATA"), 14.02, top, 16.67, height, line, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("HORA"), 30.69, top, 14.29, height, line, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("NOMECLIENTE"), 46.30, top, 58.74, height, line, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("NOMEFORMA"), 106.10, top, 33.87, height, line, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("TIPOPAGTO"), 142.35, top, 23.28, height, line, Qt::AlignLeft),
        BandItem::dataField(QStringLiteral("VLTOTAL"), 171.71, top, 16.93, height, line, Qt::AlignRight,
                            QStringLiteral("###,###,##0.00")),
    };

    BandEngine engine;
    engine.setPageHeader(std::move(header));
    engine.setDetail(Pedidos(), std::move(detail));
    // After the last order: how many orders, and their total under the orders' totals.
    engine.setSummary(QStringLiteral("VLTOTAL"), [line](const ReportTotals& totals) {
        // The font is captured by copy, so this callback refers to none of layout()'s locals.
        const ReportFont bold{line.family, line.pointSize, true};
        Band band;
        band.name = QStringLiteral("totais");
        band.height = 6.0;
        // The grand total ends at 150.0 + 38.64 = 188.64, the same right edge as VLTOTAL (171.71 +
        // 16.93), so the figures line up.
        band.items = {
            BandItem::label(
                QStringLiteral("contagem"), 1.32, 1.0, bold,
                Regional::count(totals.masterRows, QStringLiteral("pedido"), QStringLiteral("pedidos"))),
            BandItem::fixedLabel(QStringLiteral("totalGeral"), 150.0, 1.0, 38.64, 4.50, bold, Qt::AlignRight,
                                 Regional::formatFloat(totals.total, QStringLiteral("###,###,##0.00"))),
        };
        return band;
    });
    engine.setPageNumbers(true);
    return engine.run(ReportHeader::title());
}

}  // namespace rp
