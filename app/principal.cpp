/*
 * The main window: it takes a seller's code and runs one of two commands for it, receiving files
 * or generating sales. Both buttons go through runCommand(), which lets one command run at a time
 * by the running_ flag and shows its error at the end. Inside it, readRepresentante() settles the
 * code and a RunRecorder wraps the work to record the run. F2 and F3 are caught by an event filter
 * on the whole application and open the settings and the history.
 */
#include "app/principal.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/configurar.h"
#include "app/historico.h"
#include "app/settings.h"
#include "app/settingssource.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "data/runjournal.h"
#include "data/tabelas.h"
#include "import/importrun.h"
#include "receive/receivecommand.h"
#include "review/resultadoimportacao.h"
#include "ui/formstyle.h"
#include "ui/messagebox.h"

namespace rp {

namespace {

QToolButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QString& picture,
                           int x) {
    auto* button = FormStyle::pictureButton(parent, name, caption, picture, 72, QRect(x, 8, 105, 104));
    // A QToolButton takes focus only by Tab unless told otherwise; this lets a click focus it too.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

TForm1::TForm1(Settings& settings, Tabelas& tabelas, QWidget* parent)
    : QWidget(parent, FormStyle::flags(Qt::Window)),
      settings_(settings),
      tabelas_(tabelas),
      DSParametros_(new SettingsSource(settings, this)),
      showError_([this](const QString& text) { showError(this, text); }) {
    FormStyle::setUp(this, QStringLiteral("Form1"), QStringLiteral("Recebimento de Pedidos - 0.03"),
                     QSize(381, 145));

    // Created before the label and the edit field because later siblings are stacked above earlier
    // ones; made after them, it would cover them.
    Bevel2 = FormStyle::raisedBevel(this, QRect(18, 8, 135, 105));

    Label1 = new QLabel(QStringLiteral("Vendedor"), this);
    Label1->setFont(FormStyle::boldArial12());
    Label1->move(53, 38);
    Label1->adjustSize();

    Representante = new QLineEdit(this);
    Representante->setObjectName(QStringLiteral("Representante"));
    Representante->setGeometry(38, 56, 88, 23);
    Representante->setFont(FormStyle::boldArial12());

    BitBtn2 = commandButton(this, "BitBtn2", QStringLiteral("Receber"), QStringLiteral("receber"), 158);
    BitBtn3 =
        commandButton(this, "BitBtn3", QStringLiteral("Gerar Vendas"), QStringLiteral("gerarvendas"), 267);
    connect(BitBtn2, &QToolButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QToolButton::clicked, this, &TForm1::BitBtn3Click);

    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    // Placed from the window's own size, so setUp() has to come first: a height of 145 puts the
    // bar at y 129.
    Status->setGeometry(0, height() - 16, width(), 16);
    Status->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Status->setAlignment(Qt::AlignCenter);

    Representante->setToolTip(QStringLiteral("Código do vendedor. F2: configurações · F3: histórico"));
    Representante->setAccessibleName(QStringLiteral("Vendedor"));

    setTabOrder(Representante, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    Representante->setFocus();

    // Key preview: the window sees a key before the focused control does.
    qApp->installEventFilter(this);

    tabelas_.openAtStart();
}

TForm1::~TForm1() = default;

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application and sees the events of every object. isWidgetType() makes
    // the cast valid, and the window() test leaves out dialogs, which are windows of their own, so
    // F2 and F3 pressed there do not open another one.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        if (FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
    // Centred only while the window has no position of its own; once it was moved, showing it
    // again leaves it in place.
    if (!testAttribute(Qt::WA_Moved)) FormStyle::center(this);
    QWidget::showEvent(event);
}

bool TForm1::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_F3) {
        // The key is swallowed while a command runs, so the history does not open in the middle of
        // it.
        if (running_) return true;
        // Made at the first F3 and kept for the later ones; the window is its parent and deletes
        // it.
        if (!FHistorico_) FHistorico_ = new THistorico(tabelas_.databases(), this);
        const QString code = Representante->text().trimmed();
        FHistorico_->Vendedor->setText(code.isEmpty() ? QString() : repcode::normalize(code));
        FHistorico_->exec();
        return true;
    }
    if (event->key() != Qt::Key_F2) return false;
    // F2 counts as handled even when there is no settings dialog to open.
    if (FConfigura_) FConfigura_->exec();
    return true;
}

void TForm1::journalWarning(const QString& text) {
    // The run's own last message stays first on the line; the tool tip keeps the whole text.
    Status->setText(Status->text().isEmpty() ? text : Status->text() + QStringLiteral(" — ") + text);
    Status->setToolTip(text);
}

// Handling events here repaints the label while a command is busy, but also delivers clicks and
// keys, so code that calls this can be entered again; running_ is what stops a second command.
void TForm1::StatusMessage(const QString& text) {
    Status->setText(text);
    QCoreApplication::processEvents();
}

// Unlike StatusMessage(), handles no events itself, so it lets no input in; the new text is
// painted when events are next handled.
void TForm1::setStatusText(const QString& text) {
    Status->setText(text);
}

bool TForm1::readRepresentante(const QString& emptyMessage) {
    const QString code = Representante->text();
    if (code.isEmpty()) {
        StatusMessage(emptyMessage);
        return false;
    }
    const QString padded = repcode::normalize(code);
    // The normalized code goes back into the field because both commands read it from there
    // afterwards.
    if (padded != code) Representante->setText(padded);
    return true;
}

// Status messages let the window take input while a command runs, so a
// second click could start a command inside the running one; while one runs,
// both buttons do nothing (they keep their look).
void TForm1::runCommand(const std::function<void()>& command) {
    if (running_) return;
    QString error;
    {
        // The destructor clears the flag however the block is left. The block closes before
        // showError_, so the window already accepts commands again while the error is shown.
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(running_);
        error = errorOf(command);
    }
    if (!error.isEmpty()) showError_(error);
}

void TForm1::BitBtn2Click() {
    runCommand([this] {
        // Leaving here is not an error: the status line has the message, and no recorder exists
        // yet, so nothing is recorded.
        if (!readRepresentante(QStringLiteral("Vendedor Não Informado!"))) return;
        // The settings are read when the run starts, so a change made in the
        // dialog is the one the next run uses.
        ReceiveCommand receive([this] { return settings_.conexao(); }, settings_.pasta(),
                               [this](const QString& text) { StatusMessage(text); },
                               [] { QCoreApplication::processEvents(); });
        RunRecorder journal(&tabelas_.databases(), QStringLiteral("receber"), Representante->text(),
                            [this](const QString& text) { journalWarning(text); });
        journal([&] {
            // The lines are handed over on both ways out, so a failed receive also keeps the steps
            // it reached. The bare throw passes the same exception on to the recorder and then to
            // runCommand().
            try {
                receive.run(Representante->text());
            } catch (...) {
                journal.record().detalhes = receive.journalLines();
                throw;
            }
            journal.record().detalhes = receive.journalLines();
        });
    });
}

void TForm1::BitBtn3Click() {
    runCommand([this] {
        if (!readRepresentante(QStringLiteral("Clique em Receber para Selecionar o Vendedor"))) return;
        ImportRun run(tabelas_, settings_.pasta(), [this](const QString& text) { setStatusText(text); });
        const QString code = Representante->text();
        RunRecorder journal(&tabelas_.databases(), QStringLiteral("gerar"), code,
                            [this](const QString& text) { journalWarning(text); });
        // The recorder passes on what the inner function returns. Finding no files is a normal
        // end: it is recorded with a single line and the result dialog stays closed.
        const bool staged = journal([&] {
            const bool found = run.run(code);
            journal.record().detalhes =
                found ? run.journalLines()
                      : QStringList{QStringLiteral("Arquivos do Vendedor Não Encontrados")};
            return found;
        });
        if (staged) {
            // Both tables go to their first row before the dialog opens on them.
            tabelas_.Pedidos.first();
            tabelas_.Itens.first();
            if (FResultadoImportacao_) FResultadoImportacao_->exec();
        }
        // Reached whether or not files were found, but not after an exception, so a failed run
        // leaves the code in the field for another try.
        Representante->clear();
    });
}

}  // namespace rp
