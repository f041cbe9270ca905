#include "reports/relatoriosintetico.h"

#include "data/cursor.h"
#include "data/declarations.h"
#include "data/tabelas.h"
#include "reports/bandengine.h"
#include "reports/cabecalhopedidos.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

namespace rp {

struct TRelSintetico::Impl {
    Tabelas& tabelas;
    Cursor vendedores;

    explicit Impl(Tabelas& t) : tabelas(t), vendedores(decl::VendedoresRelatorio(), t.databases()) {}
};

TRelSintetico::TRelSintetico(Tabelas& tabelas) : d_(std::make_unique<Impl>(tabelas)) {
    d_->vendedores.open();
}

TRelSintetico::~TRelSintetico() = default;

Cursor& TRelSintetico::Vendedores() {
    return d_->vendedores;
}

ReportDocument TRelSintetico::layout(const QString& representante, const QDateTime& agora) {
    const QString nome = CabecalhoPedidos::nomeVendedor(d_->vendedores, representante);

    const ReportFont heads{QStringLiteral("Arial"), 8, true};
    Band header = CabecalhoPedidos::band(22.23, nome, agora);
    const struct {
        const char* name;
        double left;
        const char* text;
    } columnHeads[] = {
        {"colPedido", 1.32, "Pedido"},
        {"colData", 14.02, "Data"},
        {"colHora", 30.96, "Hora"},
        {"colCliente", 46.30, "Cliente"},
        {"colForma", 106.10, "Forma de Pagamento"},
        {"colTipo", 142.08, "Tipo de Pagto"},
        {"colTotal", 170.39, "Total Pedido"},
    };
    for (const auto& c : columnHeads)
        header.items.append(
            BandItem::label(QString::fromLatin1(c.name), c.left, 18.26, heads, QString::fromUtf8(c.text)));

    const ReportFont line{QStringLiteral("Arial"), 8, false};
    constexpr double top = 0.26, height = 4.50;
    Band detail;
    detail.name = QStringLiteral("detalhe");
    detail.height = 4.50;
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
    engine.setDetail(d_->tabelas.Pedidos, std::move(detail));
    return engine.run(CabecalhoPedidos::titulo());
}

void TRelSintetico::preview(const QString& representante, QWidget* parent) {
    ReportPreview::exec(layout(representante, QDateTime::currentDateTime()), parent);
}

void TRelSintetico::writePdf(const QString& representante, const QString& pdfPath) {
    ReportPainter::writePdf(layout(representante, QDateTime::currentDateTime()), pdfPath);
}

}  // namespace rp
