#pragma once

#include <QString>
#include <QVector>
#include <functional>

#include "reports/reportdocument.h"

namespace rp {

class Cursor;

// One printable item of a band, positioned in millimetres from the band's top left corner.
struct BandItem {
    enum class Kind {
        Label,      // fixed text, printed whole
        Field,      // a field of the band's cursor, first line only
        Rectangle,  // outline; a width of 0 spans the band
    };

    Kind kind = Kind::Label;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;   // 0: auto-sized, as wide as its text
    double height = 0;  // 0: the height of a line of its font
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QString text;     // Label
    QString field;    // Field
    QString pattern;  // Field of a number: "###,###,##0.00"; empty prints the field's text

    static BandItem label(QString name, double left, double top, ReportFont font, QString text);
    static BandItem fixedLabel(QString name, double left, double top, double width, double height,
                               ReportFont font, Qt::Alignment alignment, QString text);
    static BandItem dataField(QString field, double left, double top, double width, double height,
                              ReportFont font, Qt::Alignment alignment, QString pattern = {});
    static BandItem rectangle(QString name, double left, double top, double width, double height);
};

struct Band {
    QString name;
    double height = 0;
    QVector<BandItem> items;
};

// What a report printed, for the line after its last order.
struct ReportTotals {
    int masterRows = 0;  // orders
    int linkedRows = 0;  // their items
    double total = 0;    // the sum of the master's total field
};

// A banded report over a master cursor and, optionally, a cursor linked to it:
// the page header on top of every page, one detail band per master row, one
// sub-detail band per linked row followed by a footer band. Empty cursors still
// give one blank band, so a report over nothing shows its layout. A band that
// does not fit below the last one starts a new page.
class BandEngine {
public:
    explicit BandEngine(PageSetup setup = {});

    void setPageHeader(Band band);
    void setDetail(Cursor& cursor, Band band);
    void setSubDetail(Cursor& cursor, Band band, Band footer);
    // A band after the last master row, made from what was printed; on a
    // page of its own only when it does not fit on the last one.
    void setSummary(QString totalField, std::function<Band(const ReportTotals&)> make);
    // "Página N de M" in the bottom margin of every page, right-aligned.
    void setPageNumbers(bool on) { pageNumbers_ = on; }

    // Walks the master cursor from its first row to its end; the cursors are only read.
    ReportDocument run(const QString& title);

private:
    void newPage();
    void place(const Band& band, const Cursor* row);  // on a new page when it does not fit
    void placeItems(const Band& band, const Cursor* row);
    QString fieldText(const BandItem& item, const Cursor* row) const;

    PageSetup setup_;
    Band header_;
    Cursor* master_ = nullptr;
    Band detail_;
    Cursor* linked_ = nullptr;
    Band subDetail_;
    Band footer_;
    QString totalField_;
    std::function<Band(const ReportTotals&)> summary_;
    bool pageNumbers_ = false;

    ReportDocument doc_;
    double y_ = 0;
};

}  // namespace rp
