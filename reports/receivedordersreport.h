#pragma once

#include <QDateTime>
#include <QString>
#include <initializer_list>
#include <memory>

#include "reports/reportdocument.h"

class QWidget;

namespace rp {

class DatabaseRegistry;
class Cursor;
struct Band;

// What the two received-orders reports share: the report's own cursors (the
// sales reps, the staged orders and their items), the preview and the PDF.
// Each report only lays out its pages. A report never touches the cursors a
// window shows, so a preview leaves the window's current order and item, and
// any row being typed there, as they were.
class ReceivedOrdersReport {
public:
    virtual ~ReceivedOrdersReport();

    // The handler's steps: the code read as a number and written "000000",
    // the rep located, the preview shown; returns when the preview is closed.
    void preview(const QString& representante, QWidget* parent);
    void writePdf(const QString& representante, const QString& pdfPath);

    // The pages as they print at the given moment; walks its own Pedidos
    // from the first row to the end and writes nothing.
    virtual ReportDocument layout(const QString& representante, const QDateTime& agora) = 0;

    // "sintetico" or "analitico": the preview's caption and the PDF's suggested name.
    virtual QString kind() const = 0;
    // The preview window's title (the printed title is the layout's own).
    virtual QString caption() const = 0;
    // Where "Salvar PDF" suggests its file: the work folder.
    void setPdfFolder(const QString& folder);
    // pedidos-<rep>-<sintetico|analitico>-<date>.pdf in the work folder.
    QString suggestedPdfPath(const QString& representante, const QDate& date) const;

    Cursor& Vendedores();

protected:
    // Opens Vendedores (throws DatabaseError); the staged orders open when first read.
    explicit ReceivedOrdersReport(DatabaseRegistry& databases);

    // The staging database's orders and their items, in the order and with
    // the rows the window shows (it stores an edit before a report reads),
    // read again at each call.
    Cursor& Pedidos();
    Cursor& Itens();

    // A column head: the item's name, its left edge in mm and its caption.
    struct Head {
        const char* name;
        double left;
        const char* text;
    };
    static void addHeads(Band& band, double top, const ReportFont& font, std::initializer_list<Head> heads);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
