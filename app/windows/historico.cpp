/*
 * Shows the stored runs in a table and the details of the selected one below it. Showing the
 * dialog, the button or Enter in the rep box leads to reload(), which queries the PEDIDOS database
 * and fills the table from the list it gets. Selecting a row then makes the handler set up in the
 * constructor read that run's detail lines, so details are fetched one run at a time. Table and
 * handler share that list by index, and database errors end up as text in the details pane.
 */
#include "app/windows/historico.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/base/repcode.h"
#include "data/journals/owntables.h"
#include "data/journals/runjournal.h"

namespace rp {

// Row n of the table is runs[n]: the selection handler relies on it, so sorting or filtering the
// table alone would show the wrong run's details.
struct THistorico::Impl {
    DatabaseRegistry& databases;
    QVector<RunRecord> runs;
};

THistorico::THistorico(DatabaseRegistry& databases, QWidget* parent)
    : QDialog(parent), d_(std::make_unique<Impl>(Impl{databases, {}})) {
    setObjectName(QStringLiteral("FHistorico"));
    setWindowTitle(QStringLiteral("Histórico"));
    resize(760, 480);

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Vendedor"), this);
    Vendedor = new QLineEdit(this);
    Vendedor->setObjectName(QStringLiteral("Vendedor"));
    Vendedor->setMaxLength(6);
    Vendedor->setFixedWidth(80);
    Vendedor->setToolTip(QStringLiteral("Vazio: todos os vendedores"));
    label->setBuddy(Vendedor);
    auto* mostrar = new QPushButton(QStringLiteral("&Mostrar"), this);
    top->addWidget(label);
    top->addWidget(Vendedor);
    top->addWidget(mostrar);
    top->addStretch();

    Execucoes = new QTableWidget(0, 6, this);
    Execucoes->setObjectName(QStringLiteral("Execucoes"));
    Execucoes->setHorizontalHeaderLabels({QStringLiteral("Início"), QStringLiteral("Comando"),
                                          QStringLiteral("Vendedor"), QStringLiteral("Usuário"),
                                          QStringLiteral("Máquina"), QStringLiteral("Resultado")});
    Execucoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Execucoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    Execucoes->setSelectionMode(QAbstractItemView::SingleSelection);
    Execucoes->verticalHeader()->hide();
    Execucoes->horizontalHeader()->setStretchLastSection(true);
    Execucoes->setAccessibleName(QStringLiteral("Execuções"));

    Detalhes = new QPlainTextEdit(this);
    Detalhes->setObjectName(QStringLiteral("Detalhes"));
    Detalhes->setReadOnly(true);
    Detalhes->setAccessibleName(QStringLiteral("Detalhes da execução"));

    auto* fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(fechar);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The two panes share the spare height 3 to 2: of 250 pixels, 150 go to the table and 100 to
    // the details.
    layout->addWidget(Execucoes, 3);
    layout->addWidget(Detalhes, 2);
    layout->addLayout(bottom);

    connect(mostrar, &QPushButton::clicked, this, &THistorico::reload);
    connect(Vendedor, &QLineEdit::returnPressed, this, &THistorico::reload);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(Execucoes, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The row is -1 when the table has no current cell, as after reload() empties it.
        if (row < 0 || row >= d_->runs.size()) {
            Detalhes->clear();
            return;
        }
        const RunRecord& r = d_->runs[row];
        QStringList lines;
        // One arg() call with all seven values fills the places in a single pass, so a "%1" inside
        // a value is left as it is.
        lines << QStringLiteral("%1 de %2 a %3, vendedor %4, por %5 em %6: %7")
                     .arg(r.comando, Regional::dateTimeText(r.inicio), Regional::dateTimeText(r.fim),
                          r.vendedor, r.usuario, r.maquina, r.resultado());
        if (!r.mensagem.isEmpty()) lines << r.mensagem;
        // A failure here costs only the detail lines still to come: the heading, the message and
        // what was read so far are shown, with the error below.
        try {
            Connection& connection = d_->databases.connection(QStringLiteral("PEDIDOS"));
            RunJournal(connection).forEachDetail(r, [&](const QString& line) { lines << line; });
        } catch (const Error& e) {
            lines << QStringLiteral("Não foi possível ler o histórico: %1").arg(e.text());
        }
        Detalhes->setPlainText(lines.join(QLatin1Char('\n')));
    });
}

// Defined here because unique_ptr needs the complete Impl to delete it.
THistorico::~THistorico() = default;

void THistorico::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    reload();
}

void THistorico::reload() {
    // Old contents go first, so a failed read leaves an empty table with the error below it, never
    // the rows of an earlier filter.
    Execucoes->setRowCount(0);
    Detalhes->clear();
    d_->runs.clear();
    try {
        RunJournal::Filter filter;
        const QString code = Vendedor->text().trimmed();
        // A box with only spaces counts as empty and leaves the filter's rep unset.
        if (!code.isEmpty()) filter.vendedor = repcode::normalize(code);
        filter.limit = kLimit;
        Connection& connection = d_->databases.connection(QStringLiteral("PEDIDOS"));
        owntables::check(connection, QStringLiteral("PEDIDOS"));
        d_->runs = RunJournal(connection).list(filter);
    } catch (const Error& e) {
        Detalhes->setPlainText(QStringLiteral("Não foi possível ler o histórico: %1").arg(e.text()));
        return;
    }
    Execucoes->setRowCount(int(d_->runs.size()));
    for (int row = 0; row < d_->runs.size(); ++row) {
        const RunRecord& r = d_->runs[row];
        // Same order as the header labels; the result must stay last, since the bold type and the
        // tool tip below go to the last column.
        const QStringList cells{
            Regional::dateTimeText(r.inicio), r.comando, r.vendedor, r.usuario, r.maquina, r.resultado()};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // A failed run in red, one the operator stopped in amber: both
            // are seen at a glance among the finished ones.
            if (r.interrompido)
                item->setForeground(kInterrompido);
            else if (!r.concluido)
                item->setForeground(kErro);
            if (!r.concluido && col == cells.size() - 1) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                if (!r.mensagem.isEmpty()) item->setToolTip(r.mensagem);
            }
            Execucoes->setItem(row, col, item);
        }
    }
    Execucoes->resizeColumnsToContents();
    // Making the first row current fires the selection handler, which fills the details; with no
    // runs they stay blank.
    if (!d_->runs.isEmpty()) Execucoes->setCurrentCell(0, 0);
}

}  // namespace rp
