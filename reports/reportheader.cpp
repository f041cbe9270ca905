/*
 * Finds the sales rep's name and builds the header band that prints it with the title and the
 * time. The caller resolves the name first and passes it to band(), which does no look-up itself;
 * column heads are added to the returned band afterwards.
 */
#include "reports/reportheader.h"

#include "data/base/regional.h"
#include "data/base/repcode.h"
#include "data/tables/cursor.h"

namespace rp {

QString ReportHeader::title() {
    return QStringLiteral("Relação dos Pedidos Recebidos - Sintético");
}

QString ReportHeader::nomeVendedor(Cursor& vendedores, const QString& representante) {
    // "7" and "007" both become "000007", so leading zeros do not affect the match.
    const QString codigo = repcode::asNumberText(representante);
    // A failed locate leaves the cursor on whatever row it was: that rep is not ours.
    if (!vendedores.locate(QStringLiteral("CODIGO"), codigo)) return {};
    return vendedores.text(QStringLiteral("NOME"));
}

Band ReportHeader::band(double height, const QString& nomeVendedor, const QDateTime& agora) {
    const ReportFont normal{QStringLiteral("Arial"), 10, false};
    const ReportFont bold{QStringLiteral("Arial"), 10, true};
    Band header;
    header.name = QStringLiteral("cabecalho");
    header.height = height;
    // Both values start at 21.17, so name and date align whatever their captions' widths.
    header.items = {
        BandItem::rectangle(QStringLiteral("moldura"), 0, 0, 0, 17.73),
        BandItem::fixedLabel(QStringLiteral("titulo"), 1.85, 1.06, 71.97, 4.50, bold, Qt::AlignHCenter,
                             title()),
        BandItem::label(QStringLiteral("rotuloVendedor"), 4.23, 7.14, normal, QStringLiteral("Vendedor:")),
        BandItem::label(QStringLiteral("vendedor"), 21.17, 7.14, normal, nomeVendedor),
        BandItem::label(QStringLiteral("rotuloData"), 11.64, 11.91, normal, QStringLiteral("Data:")),
        BandItem::label(QStringLiteral("dataHora"), 21.17, 11.91, normal, Regional::dateTimeText(agora)),
    };
    return header;
}

}  // namespace rp
