/*
 * Shared part of the received-orders reports: it owns the cursors, checks whose orders are staged,
 * and sends the pages made by the derived class's layout() to the preview or to a PDF. A layout
 * gets its data through Vendedores(), Pedidos() and Itens(), and the last two ask for a fresh read
 * whenever they are called.
 */
#include "reports/receivedordersreport.h"

#include <QDir>

#include "data/base/repcode.h"
#include "data/journals/stagedset.h"
#include "data/tables/cursor.h"
#include "data/tables/declarations.h"
#include "reports/bandengine.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

namespace rp {

// itens is declared after pedidos, so it is destroyed first and never outlives the master it is
// linked to.
struct ReceivedOrdersReport::Impl {
    Cursor vendedores;
    Cursor pedidos;
    Cursor itens;
    QString pdfFolder;

    explicit Impl(DatabaseRegistry& databases)
        : vendedores(decl::VendedoresRelatorio(), databases),
          pedidos(decl::Pedidos(), databases),
          itens(decl::Itens(), databases) {
        itens.setMaster(&pedidos);
    }
    // Another writer (the window, an import) may have changed the staging
    // since the last report: read it again, from the first order.
    void readStaged() {
        pedidos.open();
        itens.open();
        // Both cursors are marked whichever accessor was called, so a layout should fetch both
        // before it starts walking either.
        pedidos.reloadLater();
        itens.reloadLater();
    }
    void requireOwner(const QString& representante) {
        // The check reads through this cursor's connection, so the cursor is opened first.
        pedidos.open();
        stagedset::requireOwner(pedidos.connection(), repcode::normalize(representante));
    }
};

ReceivedOrdersReport::ReceivedOrdersReport(DatabaseRegistry& databases)
    : d_(std::make_unique<Impl>(databases)) {
    d_->vendedores.open();
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
ReceivedOrdersReport::~ReceivedOrdersReport() = default;

Cursor& ReceivedOrdersReport::Vendedores() {
    return d_->vendedores;
}

Cursor& ReceivedOrdersReport::Pedidos() {
    d_->readStaged();
    return d_->pedidos;
}

Cursor& ReceivedOrdersReport::Itens() {
    d_->readStaged();
    return d_->itens;
}

// Captions are decoded as UTF-8 for their accents; the item names are plain ASCII identifiers.
void ReceivedOrdersReport::addHeads(Band& band, double top, const ReportFont& font,
                                    std::initializer_list<Head> heads) {
    for (const Head& h : heads)
        band.items.append(
            BandItem::label(QString::fromLatin1(h.name), h.left, top, font, QString::fromUtf8(h.text)));
}

void ReceivedOrdersReport::preview(const QString& representante, QWidget* parent) {
    d_->requireOwner(representante);
    // One moment serves both the pages and the file name, so their dates agree even around
    // midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    ReportPreview::exec(layout(representante, agora), parent, caption(),
                        suggestedPdfPath(representante, agora.date()));
}

void ReceivedOrdersReport::setPdfFolder(const QString& folder) {
    d_->pdfFolder = folder;
}

// For a code that reads as 123, the analytic report of 5 March 2024 gives
// pedidos-123-analitico-2024-03-05.pdf; without a folder the bare name is returned.
QString ReceivedOrdersReport::suggestedPdfPath(const QString& representante, const QDate& date) const {
    const QString name =
        QStringLiteral("pedidos-%1-%2-%3.pdf")
            .arg(repcode::asNumberText(representante), kind(), date.toString(QStringLiteral("yyyy-MM-dd")));
    return d_->pdfFolder.isEmpty() ? name : QDir(d_->pdfFolder).filePath(name);
}

// Makes the same owner check as preview() before any page is laid out, and writes to exactly the
// path given.
void ReceivedOrdersReport::writePdf(const QString& representante, const QString& pdfPath) {
    d_->requireOwner(representante);
    ReportPainter::writePdf(layout(representante, QDateTime::currentDateTime()), pdfPath);
}

}  // namespace rp
