#include "reports/relatoriopedidos.h"

#include "data/cursor.h"
#include "data/declarations.h"
#include "data/tabelas.h"
#include "reports/bandengine.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

namespace rp {

struct RelatorioPedidos::Impl {
    Tabelas& tabelas;
    Cursor vendedores;

    explicit Impl(Tabelas& t) : tabelas(t), vendedores(decl::VendedoresRelatorio(), t.databases()) {}
};

RelatorioPedidos::RelatorioPedidos(Tabelas& tabelas) : d_(std::make_unique<Impl>(tabelas)) {
    d_->vendedores.open();
}

RelatorioPedidos::~RelatorioPedidos() = default;

Cursor& RelatorioPedidos::Vendedores() {
    return d_->vendedores;
}

Tabelas& RelatorioPedidos::tabelas() {
    return d_->tabelas;
}

void RelatorioPedidos::addHeads(Band& band, double top, const ReportFont& font,
                                std::initializer_list<Head> heads) {
    for (const Head& h : heads)
        band.items.append(
            BandItem::label(QString::fromLatin1(h.name), h.left, top, font, QString::fromUtf8(h.text)));
}

void RelatorioPedidos::preview(const QString& representante, QWidget* parent) {
    ReportPreview::exec(layout(representante, QDateTime::currentDateTime()), parent);
}

void RelatorioPedidos::writePdf(const QString& representante, const QString& pdfPath) {
    ReportPainter::writePdf(layout(representante, QDateTime::currentDateTime()), pdfPath);
}

}  // namespace rp
