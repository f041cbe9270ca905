/*
 * Base of reports that follow the window's tables: it reads through its own cursors, built from
 * the declarations of the window's Pedidos and Itens and opened on the same databases, so walking
 * them leaves the window's current rows alone. preview() and writePdf() check the owner of the
 * staged orders first, then pass the result of layout() on for display or writing.
 */
#include "reports/relatoriopedidos.h"

#include <QDir>
#include <utility>

#include "data/cursor.h"
#include "data/declarations.h"
#include "data/repcode.h"
#include "data/stagedset.h"
#include "data/tabelas.h"
#include "reports/bandengine.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

namespace rp {

struct RelatorioPedidos::Impl {
    // Held by reference and used at each read, so the window's tables must outlive the report.
    Tabelas& tabelas;
    Cursor vendedores;
    Cursor pedidos;
    Cursor itens;
    QString pdfFolder;

    explicit Impl(Tabelas& t)
        : tabelas(t),
          vendedores(decl::VendedoresRelatorio(), t.databases()),
          pedidos(t.Pedidos.decl(), t.databases()),
          itens(t.Itens.decl(), t.databases()) {
        itens.setMaster(&pedidos);
    }
    // Where the window's cursors read (a test may point them elsewhere).
    void openStaged() {
        // The master comes first in the list, so pedidos is open before itens, which is linked to
        // it.
        for (auto [own, shown] :
             {std::pair<Cursor*, Cursor*>{&pedidos, &tabelas.Pedidos}, {&itens, &tabelas.Itens}}) {
            // If the window's cursor has moved from one database to another, the report's own is
            // closed here and reopened below under the new name; one already on the right database
            // stays open.
            if (own->active() && own->databaseName() != shown->databaseName()) own->close();
            if (!own->active()) {
                own->setDatabaseName(shown->databaseName());
                own->open();
            }
            // Reached also by a cursor that was already open, so edits stored since the last
            // report are read.
            own->reloadLater();
        }
    }
};

RelatorioPedidos::RelatorioPedidos(Tabelas& tabelas) : d_(std::make_unique<Impl>(tabelas)) {
    // Only the sales reps are opened here; the staged orders wait for Pedidos() or Itens().
    d_->vendedores.open();
}

RelatorioPedidos::~RelatorioPedidos() = default;

Cursor& RelatorioPedidos::Vendedores() {
    return d_->vendedores;
}

Tabelas& RelatorioPedidos::tabelas() {
    return d_->tabelas;
}

// Both staged cursors are brought in line with the window, not just the one returned, so fetch
// both before walking either.
Cursor& RelatorioPedidos::Pedidos() {
    d_->openStaged();
    return d_->pedidos;
}

Cursor& RelatorioPedidos::Itens() {
    d_->openStaged();
    return d_->itens;
}

void RelatorioPedidos::addHeads(Band& band, double top, const ReportFont& font,
                                std::initializer_list<Head> heads) {
    for (const Head& h : heads)
        band.items.append(
            BandItem::label(QString::fromLatin1(h.name), h.left, top, font, QString::fromUtf8(h.text)));
}

void RelatorioPedidos::preview(const QString& representante, QWidget* parent) {
    // The check uses the connection of the window's own cursor, as the report's cursors may not be
    // open yet.
    stagedset::requireOwner(d_->tabelas.Pedidos.connection(), repcode::normalize(representante));
    const QDateTime agora = QDateTime::currentDateTime();
    ReportPreview::exec(layout(representante, agora), parent, caption(),
                        suggestedPdfPath(representante, agora.date()));
}

void RelatorioPedidos::setPdfFolder(const QString& folder) {
    d_->pdfFolder = folder;
}

// The date comes from the caller, so preview() can pass the same day that its pages carry.
QString RelatorioPedidos::suggestedPdfPath(const QString& representante, const QDate& date) const {
    const QString name =
        QStringLiteral("pedidos-%1-%2-%3.pdf")
            .arg(repcode::asNumberText(representante), kind(), date.toString(QStringLiteral("yyyy-MM-dd")));
    return d_->pdfFolder.isEmpty() ? name : QDir(d_->pdfFolder).filePath(name);
}

// The path is used as given; the suggested name and the folder play no part here.
void RelatorioPedidos::writePdf(const QString& representante, const QString& pdfPath) {
    stagedset::requireOwner(d_->tabelas.Pedidos.connection(), repcode::normalize(representante));
    ReportPainter::writePdf(layout(representante, QDateTime::currentDateTime()), pdfPath);
}

}  // namespace rp
