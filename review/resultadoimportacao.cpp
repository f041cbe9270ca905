#include "review/resultadoimportacao.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QToolButton>
#include <memory>
#include <utility>

#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/journals/runjournal.h"
#include "data/tables/cursor.h"
#include "data/windowcursors.h"
#include "posting/checkrun.h"
#include "posting/itemtotal.h"
#include "posting/postingrun.h"
#include "reports/relatorioanalitico.h"
#include "reports/relatoriosintetico.h"
#include "review/datagrid.h"
#include "ui/messagebox.h"
#include "ui/progressdialog.h"
#include "ui/svgpicture.h"
#include "usecases/check.h"
#include "usecases/poststaged.h"

namespace rp {

namespace {

// An item's gross value, discount and total worked out again from its
// quantity, price and discount rate, as the device does; the values are returned too.
itemtotal::Values workOutItem(Cursor& itens) {
    const itemtotal::Values v = itemtotal::compute(itens.number(QStringLiteral("QUANTIDADE")),
                                                   itens.number(QStringLiteral("VL_UNITARIO")),
                                                   itens.number(QStringLiteral("PERC_DESC")));
    itens.setNumber(QStringLiteral("VL_BRUTO"), v.bruto);
    itens.setNumber(QStringLiteral("VL_DESC"), v.desconto);
    itens.setNumber(QStringLiteral("VL_TOTAL"), v.total);
    return v;
}

// The window's outer size is 569 x 506; the client area leaves room for a
// classic frame (4 pixels each side) and title bar (19).
constexpr int kClientWidth = 561;
constexpr int kClientHeight = 479;
// Lines of the problems' tool tip; the rest are counted on a last line.
constexpr qsizetype kToolTipLines = 30;

QFont headingFont() {
    return QFont(QStringLiteral("Arial"), 9, QFont::Bold);
}

// A heading: raised panel, 2 pixels of border, a lowered bevel, and a
// centred label on light grey filling it.
QFrame* heading(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(geometry);
    auto* inner = new QFrame(panel);
    inner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    inner->setLineWidth(1);
    inner->setGeometry(3, 3, geometry.width() - 6, geometry.height() - 6);
    auto* label = new QLabel(text, inner);
    label->setObjectName(name == QLatin1String("Panel1") ? QStringLiteral("Label1")
                                                         : QStringLiteral("Label2"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(headingFont());
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(226, 226, 226));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setGeometry(1, 1, inner->width() - 2, inner->height() - 2);
    return panel;
}

// A heading moved or widened with its window: the bevel and the label follow.
void placeHeading(QFrame* panel, const QRect& geometry) {
    panel->setGeometry(geometry);
    if (auto* inner = panel->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        inner->setGeometry(3, 3, geometry.width() - 6, geometry.height() - 6);
        if (auto* label = inner->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            label->setGeometry(1, 1, inner->width() - 2, inner->height() - 2);
    }
}

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& picture,
                        const QRect& geometry) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(SvgPicture::icon(picture, 32));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(headingFont());
    b->setGeometry(geometry);
    return b;
}

// The room a grid has for its columns, a vertical scroll bar's width kept
// free (a long list of orders has one).
int columnRoom(const QTableView* grid) {
    return grid->width() - 2 * grid->frameWidth() - grid->verticalScrollBar()->sizeHint().width();
}

// Narrows the given columns, each by its share of their widths, until every
// column of the grid is in sight; the others keep their widths.
void fitColumns(QTableView* grid, const QList<int>& flexible) {
    int total = 0;
    int flexibleTotal = 0;
    const int count = grid->model()->columnCount();
    for (int i = 0; i < count; ++i) total += grid->columnWidth(i);
    for (int i : flexible) flexibleTotal += grid->columnWidth(i);
    const int excess = total - columnRoom(grid);
    if (excess <= 0 || flexibleTotal <= 0) return;
    int left = excess;
    for (qsizetype k = 0; k < flexible.size(); ++k) {
        const int i = flexible[k];
        const int cut = k + 1 == flexible.size() ? left : excess * grid->columnWidth(i) / flexibleTotal;
        grid->setColumnWidth(i, qMax(40, grid->columnWidth(i) - cut));
        left -= cut;
    }
}

QString widthsText(const QTableView* grid) {
    QStringList widths;
    for (int i = 0; i < grid->model()->columnCount(); ++i) widths << QString::number(grid->columnWidth(i));
    return widths.join(QLatin1Char(','));
}

// Widths as widthsText wrote them; false (nothing changed) when they are not
// one sensible width per column.
bool applyWidths(QTableView* grid, const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() != grid->model()->columnCount()) return false;
    QList<int> widths;
    for (const QString& part : parts) {
        bool ok = false;
        const int w = part.toInt(&ok);
        if (!ok || w < 0 || w > 5000) return false;
        widths << w;
    }
    for (int i = 0; i < widths.size(); ++i) grid->setColumnWidth(i, widths[i]);
    return true;
}

}  // namespace

struct TFResultadoImportacao::Impl {
    WindowCursors& t;
    std::function<QString()> representante;
    TRelSintetico* sintetico = nullptr;
    TRelAnalitico* analitico = nullptr;
    std::unique_ptr<TRelSintetico> ownSintetico;  // only when start-up handed none over
    std::unique_ptr<TRelAnalitico> ownAnalitico;
    DataGrid* DBGrid1 = nullptr;
    DataGrid* DBGrid2 = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLabel* problemas = nullptr;  // how many orders have problems
    bool recheck = false;         // an edit was made since the last check
    QString layoutFile;           // where the operator's size and widths are kept
    bool laidOut = false;         // the first showing has set size and widths

    // The size and widths of the last closing, when there are any; else the
    // window's own size with the names narrowed until "Cidade" and "Total
    // R$" are in sight.
    void layOut(QDialog* window) {
        laidOut = true;
        bool pedidos = false;
        bool itens = false;
        if (!layoutFile.isEmpty()) {
            QSettings stored(layoutFile, QSettings::IniFormat);
            stored.beginGroup(QStringLiteral("PedidosRecebidos"));
            const QSize size = stored.value(QStringLiteral("Tamanho")).toSize();
            if (size.isValid()) {
                QSize room = size;
                if (const QScreen* screen = window->screen()) room = screen->availableGeometry().size();
                window->resize(size.boundedTo(room).expandedTo(window->minimumSize()));
            }
            pedidos = applyWidths(DBGrid1, stored.value(QStringLiteral("ColunasPedidos")).toString());
            itens = applyWidths(DBGrid2, stored.value(QStringLiteral("ColunasItens")).toString());
        }
        // The grids' widths as the window's size leaves them.
        QResizeEvent resized(window->size(), window->size());
        QCoreApplication::sendEvent(window, &resized);
        if (!pedidos) fitColumns(DBGrid1, {3, 5});  // Nome do Cliente, Cidade
        if (!itens) fitColumns(DBGrid2, {1});       // Descrição
    }

    void keepLayout(const QDialog* window) const {
        if (layoutFile.isEmpty()) return;
        QSettings stored(layoutFile, QSettings::IniFormat);
        stored.beginGroup(QStringLiteral("PedidosRecebidos"));
        stored.setValue(QStringLiteral("Tamanho"), window->size());
        stored.setValue(QStringLiteral("ColunasPedidos"), widthsText(DBGrid1));
        stored.setValue(QStringLiteral("ColunasItens"), widthsText(DBGrid2));
    }

    // Checks the staged orders as they stand and marks each order with a
    // problem in the orders grid (colour and tool tip). Returns the list.
    QVector<Problema> markProblems() {
        recheck = false;
        QVector<Problema> found;
        int staged = 0;
        try {
            const usecase::CheckOutcome checked = usecase::check(t.databases(), representante());
            found = checked.problemas().all();
            staged = checked.staged;
        } catch (const Error& e) {
            DBGrid1->cursorModel()->setRowNotes({});
            problemas->setText(QStringLiteral("Verificação não concluída: %1").arg(e.text()));
            problemas->setToolTip(e.text());
            throw;
        }
        QHash<int, QString> notes;
        for (const Problema& p : found) {
            QString& note = notes[p.pedido];
            if (!note.isEmpty()) note += QLatin1Char('\n');
            note += p.texto;
        }
        DBGrid1->cursorModel()->setRowNotes(notes);
        const int count = CheckRun::pedidosComProblema(found);
        QSet<int> posted;
        for (const Problema& p : found)
            if (p.tipo == Problema::Tipo::JaAtualizado) posted.insert(p.pedido);
        const QString pedido = QStringLiteral("pedido");
        const QString pedidos = QStringLiteral("pedidos");
        // A set reopened after its posting says so, rather than reading
        // like new orders with problems.
        if (staged > 0 && posted.size() == staged)
            problemas->setText(
                Regional::count(staged, pedido, pedidos) +
                (staged == 1 ? QStringLiteral(", já atualizado") : QStringLiteral(", todos já atualizados")));
        else
            problemas->setText(count == 0 ? QString()
                                          : Regional::count(count, pedido, pedidos) +
                                                QStringLiteral(" com problemas (em vermelho)"));
        QStringList lines;
        for (const Problema& p : found) lines << p.texto;
        if (lines.size() > kToolTipLines) {
            const qsizetype more = lines.size() - kToolTipLines;
            lines = lines.mid(0, kToolTipLines);
            lines << QStringLiteral("… e mais %1").arg(Regional::locale().toString(qint64(more)));
        }
        problemas->setToolTip(lines.join(QLatin1Char('\n')));
        return found;
    }

    Impl(WindowCursors& tabelas, std::function<QString()> rep) : t(tabelas), representante(std::move(rep)) {}

    bool recomputing = false;
    QString pendingRecompute;  // the item field changed, until recomputed
    void runPendingRecompute() {
        const QString field = std::exchange(pendingRecompute, QString());
        if (!field.isEmpty()) recomputeItem(field);
    }
    // A quantity or a price changed in the items grid: the item's gross,
    // discount and total are worked out again as the device does (with the
    // discount rate staged), the item is stored, and the order's total
    // becomes the sum of its items. Only what the operator changes is
    // recomputed; a total typed afterwards stands, and the check judges it.
    void recomputeItem(const QString& field) {
        if (recomputing) return;
        if (field != QLatin1String("QUANTIDADE") && field != QLatin1String("VL_UNITARIO")) return;
        Cursor& itens = t.Itens;
        Cursor& pedidos = t.Pedidos;
        // A row still being typed is stored with the rest of its values;
        // its order's total follows once it is (the next change of it).
        if (itens.state() != Cursor::State::Edit) {
            if (itens.state() == Cursor::State::Insert) workOutItem(itens);
            return;
        }
        recomputing = true;
        const QString error = errorOf([&] {
            const itemtotal::Values v = workOutItem(itens);
            const QString produto = itens.text(QStringLiteral("PRODUTO")).trimmed();
            itens.post();
            const int item = itens.recNo();
            double sum = 0;
            for (int i = 0; i < itens.recordCount(); ++i)
                sum += itens.valueAt(i, QStringLiteral("VL_TOTAL")).toDouble();
            sum = itemtotal::cents(sum);
            pedidos.edit();
            pedidos.setNumber(QStringLiteral("VLTOTAL"), sum);
            pedidos.post();
            // Storing the order moves its items' cursor back to the first: the operator's item stays.
            if (item >= 0 && item < itens.recordCount()) itens.moveTo(item);
            setItemsHeading(
                QStringLiteral("Itens do Pedido — item %1 recalculado: %2; total do pedido %3: %4")
                    .arg(produto, Regional::formatFloat(v.total, QStringLiteral("###,###,##0.00")),
                         pedidos.text(QStringLiteral("NUMERO")),
                         Regional::formatFloat(sum, QStringLiteral("###,###,##0.00"))));
            recheck = true;
        });
        recomputing = false;
        DBGrid1->syncFromCursor();
        DBGrid2->syncFromCursor();
        if (!error.isEmpty()) itemsHeadingError(error);
    }
    QLabel* itemsHeading() const {
        return Panel2 ? Panel2->findChild<QLabel*>(QStringLiteral("Label2")) : nullptr;
    }
    void setItemsHeading(const QString& text) {
        if (QLabel* label = itemsHeading()) {
            label->setText(text);
            label->setToolTip(text == QLatin1String("Itens do Pedido") ? QString() : text);
        }
    }
    void itemsHeadingError(const QString& error) {
        setItemsHeading(QStringLiteral("Itens do Pedido — %1").arg(error));
    }

    // What the operator typed goes into the cursors, and an edited row is
    // stored, before a command reads the staging tables.
    void storeEdits() {
        DBGrid1->commitEdit();
        DBGrid2->commitEdit();
        runPendingRecompute();
        DBGrid2->storeRow();
        DBGrid1->storeRow();
    }
    // A report's preview over what the grids show; the window stays open under it.
    template <typename Report>
    void preview(QWidget* window, Report*& report, std::unique_ptr<Report>& own) {
        const QString error = errorOf([&] {
            storeEdits();
            if (!report) {
                if (!own) own = std::make_unique<Report>(t);
                report = own.get();
            }
            report->preview(representante(), window);
        });
        if (!error.isEmpty()) showError(window, error);
        resync();
    }
    void dropEdits() {
        DBGrid1->discardEdit();
        DBGrid2->discardEdit();
        t.Itens.cancel();
        t.Pedidos.cancel();
    }
    void resync() {
        DBGrid1->syncFromCursor();
        DBGrid2->syncFromCursor();
    }
    // After a posting, which wrote through statements of its own: the staged
    // orders read again, the cursor still on the order the operator left it
    // on (refresh keeps the row), the items following it; the back-office
    // order tables, written past, read again when next used.
    void showPosted() {
        t.Pedidos.refresh();
        t.PedidosSist.reloadLater();
        t.ItensSist.reloadLater();
        resync();
    }
};

TFResultadoImportacao::TFResultadoImportacao(WindowCursors& tabelas, std::function<QString()> representante,
                                             QWidget* parent)
    : QDialog(parent), d_(std::make_unique<Impl>(tabelas, std::move(representante))) {
    setObjectName(QStringLiteral("FResultadoImportacao"));
    setWindowTitle(QStringLiteral("Pedidos Recebidos"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(kClientWidth, kClientHeight);

    d_->Panel1 =
        heading(this, QStringLiteral("Panel1"), QStringLiteral("Pedidos Recebidos"), QRect(8, 5, 545, 25));
    d_->DBGrid1 = new DataGrid(tabelas.Pedidos,
                               {{QStringLiteral("NUMERO"), QStringLiteral("Pedido"), 47},
                                {QStringLiteral("DATA"), QStringLiteral("Data"), 69},
                                {QStringLiteral("HORA"), QStringLiteral("Hora"), 36},
                                {QStringLiteral("NOMECLIENTE"), QStringLiteral("Nome do Cliente"), 279},
                                {QStringLiteral("VLTOTAL"), QStringLiteral("Total Pedido"), 75},
                                {QStringLiteral("CIDADE"), QStringLiteral("Cidade"), 160}},
                               this);
    d_->DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    d_->DBGrid1->setGeometry(8, 33, 545, 161);

    d_->Panel2 =
        heading(this, QStringLiteral("Panel2"), QStringLiteral("Itens do Pedido"), QRect(8, 205, 545, 25));
    d_->DBGrid2 = new DataGrid(tabelas.Itens,
                               {{QStringLiteral("PRODUTO"), QStringLiteral("Produto"), 50},
                                {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 309},
                                {QStringLiteral("QUANTIDADE"), QStringLiteral("Quant."), 71},
                                {QStringLiteral("VL_UNITARIO"), QStringLiteral("Vl. Unitário"), 0},
                                {QStringLiteral("VL_TOTAL"), QStringLiteral("Total R$"), 0}},
                               this);
    d_->DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    d_->DBGrid2->setGeometry(8, 234, 545, 161);
    setTabOrder(d_->DBGrid1, d_->DBGrid2);
    // An item added here belongs to the order chosen above it.
    d_->DBGrid2->cursorModel()->setNewRowValues([&tabelas](Cursor& itens) {
        itens.setValue(QStringLiteral("NUMERO"), tabelas.Pedidos.value(QStringLiteral("NUMERO")));
        itens.setValue(QStringLiteral("SEQ"), tabelas.Pedidos.value(QStringLiteral("SEQ")));
    });
    // An edited value can make a problem appear or go: check again once the
    // edited row has been left.
    for (DataGrid* grid : {d_->DBGrid1, d_->DBGrid2}) {
        connect(grid->cursorModel(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    if (roles.isEmpty()) d_->recheck = true;
                });
        connect(grid, &DataGrid::rowChanged, this, [this] {
            if (!d_->recheck) return;
            try {
                d_->markProblems();
            } catch (const Error&) {
            }
        });
    }
    // Choosing another order shows its items at once.
    connect(d_->DBGrid1, &DataGrid::rowChanged, d_->DBGrid2, &DataGrid::syncFromCursor);
    connect(d_->DBGrid1, &DataGrid::rowChanged, this,
            [this] { d_->setItemsHeading(QStringLiteral("Itens do Pedido")); });
    connect(d_->DBGrid2->cursorModel(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                const QVector<GridColumn>& columns = d_->DBGrid2->cursorModel()->columns();
                if (!roles.isEmpty() || topLeft.column() < 0 || topLeft.column() >= columns.size()) return;
                // After the edit has been taken in: the row is stored and the
                // grids re-read, which must not happen inside the view's own commit.
                d_->pendingRecompute = columns[topLeft.column()].field;
                QMetaObject::invokeMethod(
                    this, [this] { d_->runPendingRecompute(); }, Qt::QueuedConnection);
            });

    d_->DBGrid1->setAccessibleName(QStringLiteral("Pedidos Recebidos"));
    d_->DBGrid2->setAccessibleName(QStringLiteral("Itens do Pedido"));

    // The buttons take no focus; Alt and the underlined letter press them
    // ("Atualizar" and "Analítico" share their first letter).
    auto* atualizar = toolButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("&Atualizar"),
                                 QStringLiteral("atualizar"), QRect(9, 400, 84, 63));
    auto* sintetico = toolButton(this, QStringLiteral("SpeedButton2"), QStringLiteral("&Sintético"),
                                 QStringLiteral("sintetico"), QRect(98, 400, 71, 63));
    auto* analitico = toolButton(this, QStringLiteral("SpeedButton4"), QStringLiteral("A&nalítico"),
                                 QStringLiteral("analitico"), QRect(172, 400, 71, 63));
    auto* cancelar = toolButton(this, QStringLiteral("SpeedButton3"), QStringLiteral("&Cancelar"),
                                QStringLiteral("cancelar"), QRect(469, 400, 85, 63));
    d_->SpeedButton1 = atualizar;
    d_->SpeedButton2 = sintetico;
    d_->SpeedButton4 = analitico;
    d_->SpeedButton3 = cancelar;
    d_->problemas = new QLabel(this);
    d_->problemas->setObjectName(QStringLiteral("LabelProblemas"));
    d_->problemas->setGeometry(248, 400, 216, 63);
    d_->problemas->setAlignment(Qt::AlignCenter);
    d_->problemas->setWordWrap(true);
    d_->problemas->setFont(headingFont());
    d_->problemas->setAccessibleName(QStringLiteral("Problemas"));
    {
        QPalette palette = d_->problemas->palette();
        palette.setColor(QPalette::WindowText, QColor(176, 0, 0));
        d_->problemas->setPalette(palette);
    }

    connect(atualizar, &QToolButton::clicked, this, &TFResultadoImportacao::SpeedButton1Click);
    connect(sintetico, &QToolButton::clicked, this, &TFResultadoImportacao::SpeedButton2Click);
    connect(analitico, &QToolButton::clicked, this, &TFResultadoImportacao::SpeedButton4Click);
    connect(cancelar, &QToolButton::clicked, this, &TFResultadoImportacao::SpeedButton3Click);

    // At its own size the window is laid out as above; larger, the grids take the room.
    setMinimumSize(kClientWidth, kClientHeight);
}

void TFResultadoImportacao::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int dw = qMax(0, width() - kClientWidth);
    const int dh = qMax(0, height() - kClientHeight);
    const int upper = dh / 2;
    const int lower = dh - upper;
    placeHeading(d_->Panel1, QRect(8, 5, 545 + dw, 25));
    d_->DBGrid1->setGeometry(8, 33, 545 + dw, 161 + upper);
    placeHeading(d_->Panel2, QRect(8, 205 + upper, 545 + dw, 25));
    d_->DBGrid2->setGeometry(8, 234 + upper, 545 + dw, 161 + lower);
    d_->SpeedButton1->move(9, 400 + dh);
    d_->SpeedButton2->move(98, 400 + dh);
    d_->SpeedButton4->move(172, 400 + dh);
    d_->problemas->setGeometry(248, 400 + dh, 216 + dw, 63);
    d_->SpeedButton3->move(469 + dw, 400 + dh);
}

void TFResultadoImportacao::keyPressEvent(QKeyEvent* event) {
    // Esc cancels a cell edit (the grid takes it then) and nothing else: the
    // window closes only through "Cancelar", the title bar or a posting.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

TFResultadoImportacao::~TFResultadoImportacao() = default;

void TFResultadoImportacao::setReports(TRelSintetico* sintetico, TRelAnalitico* analitico) {
    d_->sintetico = sintetico;
    d_->analitico = analitico;
}

void TFResultadoImportacao::setLayoutFile(const QString& path) {
    d_->layoutFile = path;
}

void TFResultadoImportacao::showEvent(QShowEvent* event) {
    if (!d_->laidOut) d_->layOut(this);
    QDialog::showEvent(event);
    // An order appended in the grid stays where it was entered while the
    // window is open (the operator's next keys are meant for it); each
    // showing starts from the staging's own order.
    d_->t.Pedidos.releaseAppended();
    d_->t.Pedidos.setKeepAppendedInPlace(true);
    d_->resync();
    try {
        d_->markProblems();
    } catch (const Error&) {
        // The label says why; the commands report their own errors.
    }
    // Each showing starts at the first column, whatever was scrolled to before.
    for (DataGrid* grid : {d_->DBGrid1, d_->DBGrid2}) grid->horizontalScrollBar()->setValue(0);
    d_->DBGrid1->setFocus();
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFResultadoImportacao::SpeedButton1Click() {
    PostingRun::Result result;
    bool confirmed = true;
    const QString error = errorOf([&] {
        d_->storeEdits();
        // Every problem at once, before anything is posted. Orders posted
        // already are skipped whatever the answer, so they ask nothing; with
        // no other problem, the posting goes ahead at once.
        const QVector<Problema> found = d_->markProblems();
        QVector<Problema> holding;
        for (const Problema& p : found)
            if (p.tipo != Problema::Tipo::JaAtualizado) holding << p;
        bool onlyClean = false;
        if (!holding.isEmpty()) {
            QStringList lines;
            for (const Problema& p : found) lines << p.texto;
            const int count = CheckRun::pedidosComProblema(holding);
            const QString text =
                QStringLiteral(
                    "%1 dos %2 pedidos %3 problemas. Os pedidos já atualizados serão ignorados.\n\n"
                    "Atualizar só os pedidos sem problemas (os demais ficam nos pedidos recebidos para "
                    "correção), todos como estão, ou cancelar?")
                    .arg(Regional::locale().toString(count))
                    .arg(Regional::locale().toString(d_->t.Pedidos.recordCount()))
                    .arg(count == 1 ? QStringLiteral("tem") : QStringLiteral("têm"));
            const PostingAnswer answer = askPosting(this, text, lines);
            confirmed = answer != PostingAnswer::Cancel;
            if (!confirmed) return;
            onlyClean = answer == PostingAnswer::OnlyClean;
        }
        const QString representante = d_->representante();
        // A posting cannot be stopped halfway: its progress has a window of
        // its own with no cancel button, gone before the completion box or
        // the error. The run reads the staged set through its own statement,
        // so the grids stay on the order and item the operator left them on.
        ProgressDialog progress(this, QStringLiteral("Atualizando os pedidos"), ProgressUnit::Count);
        // Which orders are clean is decided again under the posting's
        // locks, over the same reading of the staged set it posts.
        CheckRun check(d_->t.databases());
        usecase::PostingRequest request;
        request.vendedor = representante;
        request.onlyClean = onlyClean;
        request.check = onlyClean ? &check : nullptr;
        request.progress = [&progress](const Progress& p) { progress.report(p); };
        result = usecase::postStaged(d_->t.databases(), &d_->t.databases(), request).result;
    });
    if (!error.isEmpty() || !confirmed) {
        d_->resync();
        if (!error.isEmpty()) showError(this, error);
        return;
    }
    d_->showPosted();
    // The first line stays the one the operator knows; the range and the
    // skipped orders follow it.
    QString text = QStringLiteral("Atualização Concluida!");
    if (result.orders == 1)
        text += QStringLiteral("\n1 pedido atualizado: %1").arg(result.firstCode);
    else if (result.orders > 1)
        text += QStringLiteral("\n%1 pedidos atualizados: %2 a %3")
                    .arg(result.orders)
                    .arg(result.firstCode, result.lastCode);
    if (result.skipped.size() == 1)
        text += QStringLiteral("\n1 pedido já atualizado antes foi ignorado.");
    else if (result.skipped.size() > 1)
        text +=
            QStringLiteral("\n%1 pedidos já atualizados antes foram ignorados.").arg(result.skipped.size());
    if (!result.held.isEmpty()) {
        // The first few by number; the window marks them all, and the run journal lists them.
        constexpr int kNamed = 10;
        QString named = result.held.mid(0, kNamed).join(QStringLiteral(", "));
        if (result.held.size() > kNamed) named += QStringLiteral(", …");
        text += QStringLiteral("\n%1: %2.").arg(result.heldText(), named);
    }
    showMessage(this, text);
    if (!result.held.isEmpty()) {
        // Orders wait for correction: the window stays, marked anew (what was
        // posted now shows as posted; the rest keep their problems).
        try {
            d_->markProblems();
        } catch (const Error&) {
        }
        return;
    }
    accept();
}

void TFResultadoImportacao::SpeedButton2Click() {
    d_->preview(this, d_->sintetico, d_->ownSintetico);
}

void TFResultadoImportacao::SpeedButton4Click() {
    d_->preview(this, d_->analitico, d_->ownAnalitico);
}

void TFResultadoImportacao::SpeedButton3Click() {
    reject();
}

void TFResultadoImportacao::reject() {
    d_->dropEdits();
    d_->resync();
    QDialog::reject();
}

void TFResultadoImportacao::done(int result) {
    d_->keepLayout(this);
    QDialog::done(result);
}

}  // namespace rp
