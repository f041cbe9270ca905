/*
 * Turns bands into positioned items on pages, in millimetres, with y_ as the position where the
 * next band goes. The set methods only store bands and cursors, so they come before run(), which
 * walks the master cursor and, inside each of its rows, the linked one. Bands below the header go
 * through place(), which decides on a page break, and then placeItems(), which resolves sizes and
 * texts and moves y_ down. Page numbers are added last, over the finished pages.
 */
#include "reports/bandengine.h"

#include "data/base/regional.h"
#include "data/tables/cursor.h"
#include "reports/textmeasure.h"

namespace rp {

// Width and height stay 0, which makes placeItems() measure the text and use its line height.
BandItem BandItem::label(QString name, double left, double top, ReportFont font, QString text) {
    BandItem item;
    item.kind = Kind::Label;
    item.name = std::move(name);
    item.left = left;
    item.top = top;
    item.font = std::move(font);
    item.text = std::move(text);
    return item;
}

BandItem BandItem::fixedLabel(QString name, double left, double top, double width, double height,
                              ReportFont font, Qt::Alignment alignment, QString text) {
    BandItem item = label(std::move(name), left, top, std::move(font), std::move(text));
    item.width = width;
    item.height = height;
    item.alignment = alignment;
    return item;
}

BandItem BandItem::dataField(QString field, double left, double top, double width, double height,
                             ReportFont font, Qt::Alignment alignment, QString pattern) {
    BandItem item;
    item.kind = Kind::Field;
    // The name is copied before field is moved away on the next line; the other order would read a
    // moved-from string.
    item.name = field;
    item.field = std::move(field);
    item.left = left;
    item.top = top;
    item.width = width;
    item.height = height;
    item.font = std::move(font);
    item.alignment = alignment;
    item.pattern = std::move(pattern);
    return item;
}

BandItem BandItem::rectangle(QString name, double left, double top, double width, double height) {
    BandItem item;
    item.kind = Kind::Rectangle;
    item.name = std::move(name);
    item.left = left;
    item.top = top;
    item.width = width;
    item.height = height;
    return item;
}

BandEngine::BandEngine(PageSetup setup) : setup_(setup) {}

void BandEngine::setPageHeader(Band band) {
    header_ = std::move(band);
}

// Only the cursor's address is kept, so the cursor must outlive run().
void BandEngine::setDetail(Cursor& cursor, Band band) {
    master_ = &cursor;
    detail_ = std::move(band);
}

// These bands print only from inside the master walk: without setDetail() the linked cursor is
// never read.
void BandEngine::setSubDetail(Cursor& cursor, Band band, Band footer) {
    linked_ = &cursor;
    subDetail_ = std::move(band);
    footer_ = std::move(footer);
}

// An empty totalField leaves the total at 0 while the rows are still counted.
void BandEngine::setSummary(QString totalField, std::function<Band(const ReportTotals&)> make) {
    totalField_ = std::move(totalField);
    summary_ = std::move(make);
}

ReportDocument BandEngine::run(const QString& title) {
    doc_ = ReportDocument{};
    doc_.title = title;
    doc_.setup = setup_;
    newPage();
    ReportTotals totals;

    const auto printLinked = [this, &totals] {
        if (!linked_) return;
        // The linked cursor follows the master; an order without items still
        // prints one blank item line before its footer.
        linked_->first();
        if (linked_->eof()) {
            // The blank line isn't counted, so linkedRows holds real items only.
            place(subDetail_, nullptr);
        } else {
            for (; !linked_->eof(); linked_->next()) {
                place(subDetail_, linked_);
                ++totals.linkedRows;
            }
        }
        // The footer goes through place() too, so it can open a new page by itself.
        place(footer_, nullptr);
    };

    if (master_) {
        master_->first();
        if (master_->eof()) {
            // An empty master prints its blank band and the linked part once, with masterRows
            // still 0.
            place(detail_, nullptr);
            printLinked();
        } else {
            for (; !master_->eof(); master_->next()) {
                place(detail_, master_);
                ++totals.masterRows;
                if (!totalField_.isEmpty()) totals.total += master_->number(totalField_);
                // Must run before the master moves on, while the linked cursor still stands under
                // this row.
                printLinked();
            }
        }
    }
    // Made once the walk is over, since the totals are complete only then.
    if (summary_) place(summary_(totals), nullptr);
    if (pageNumbers_) {
        // In the bottom margin, below everything the bands print.
        const ReportFont font{QStringLiteral("Arial"), 8, false};
        const double height = TextMeasure::lineHeightMm(font);
        // The count is known only after the summary, which may itself have added a page; this is
        // why the numbers aren't printed along with the bands.
        const int count = int(doc_.pages.size());
        for (int i = 0; i < count; ++i) {
            PlacedItem number;
            number.band = QStringLiteral("margemInferior");
            number.name = QStringLiteral("pagina");
            number.font = font;
            number.alignment = Qt::AlignRight;
            number.text = QStringLiteral("Página %1 de %2").arg(i + 1).arg(count);
            number.rect = QRectF(0, setup_.printableHeight() + 2.0, setup_.printableWidth(), height);
            doc_.pages[i].items.append(number);
        }
    }
    // doc_ is a member, so without the move it would be copied. It is left moved-from, and the
    // next run() starts by replacing it.
    return std::move(doc_);
}

void BandEngine::newPage() {
    doc_.pages.append(ReportPage{});
    // Reset before the header is placed, so the header starts at the top and leaves y_ at its own
    // height.
    y_ = 0;
    placeItems(header_, nullptr);
}

void BandEngine::place(const Band& band, const Cursor* row) {
    // A band that would not fit even right below a fresh page header is
    // printed where it is rather than asking for pages without end.
    const bool pageHasBody = y_ > header_.height + 1e-9;
    // With 270 mm printable and y_ at 260, a 14.29 mm band would end at 274.29 and so goes to a
    // new page. The tiny tolerance keeps a band that fits exactly from being pushed off by
    // rounding in the summed heights.
    if (pageHasBody && y_ + band.height > setup_.printableHeight() + 1e-9) newPage();
    placeItems(band, row);
}

void BandEngine::placeItems(const Band& band, const Cursor* row) {
    // The reference holds for the whole loop because no page is appended in it.
    ReportPage& page = doc_.pages.last();
    for (const BandItem& item : band.items) {
        PlacedItem placed;
        placed.band = band.name;
        placed.name = item.name;
        placed.font = item.font;
        placed.alignment = item.alignment;
        const double top = y_ + item.top;

        if (item.kind == BandItem::Kind::Rectangle) {
            placed.kind = PlacedItem::Kind::Rectangle;
            // A width of 0 runs from left to the right edge of the printable area: left 5 on 190
            // mm gives 185. A height of 0 is not replaced here, unlike for text.
            const double width = item.width > 0 ? item.width : setup_.printableWidth() - item.left;
            placed.rect = QRectF(item.left, top, width, item.height);
            page.items.append(placed);
            continue;
        }

        placed.kind = PlacedItem::Kind::Text;
        const QString text = item.kind == BandItem::Kind::Field ? fieldText(item, row) : item.text;
        const double height = item.height > 0 ? item.height : TextMeasure::lineHeightMm(item.font);
        if (item.width > 0) {
            // A label prints whole, centred or aligned over its box; a field keeps
            // only the first line that its box holds.
            placed.text = item.kind == BandItem::Kind::Field
                              ? TextMeasure::firstLine(item.font, text, item.width)
                              : text;
            placed.rect = QRectF(item.left, top, item.width, height);
        } else {
            // The box is exactly as wide as the text, so the item's own alignment would have no
            // room to act. A field without a width lands here too and isn't cut to its first line.
            placed.text = text;
            placed.alignment = Qt::AlignLeft;
            placed.rect = QRectF(item.left, top, TextMeasure::widthMm(item.font, text), height);
        }
        page.items.append(placed);
    }
    // The declared band height counts, not the extent of its items: an item reaching below it
    // overlaps the next band.
    y_ += band.height;
}

QString BandEngine::fieldText(const BandItem& item, const Cursor* row) const {
    // Without a row the fields are empty but still placed, which is how the blank bands come
    // about.
    if (!row) return {};
    // A null value skips the pattern, so it isn't formatted as a number.
    if (item.pattern.isEmpty() || row->isNull(item.field)) return row->text(item.field);
    return Regional::formatFloat(row->number(item.field), item.pattern);
}

}  // namespace rp
