#include "app/windows/principal.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/installation/settings.h"
#include "app/windows/configurar.h"
#include "app/windows/historico.h"
#include "app/windows/settingssource.h"
#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/base/repcode.h"
#include "data/journals/stagedset.h"
#include "data/windowcursors.h"
#include "import/importrun.h"
#include "receive/receiverun.h"
#include "review/resultadoimportacao.h"
#include "ui/formstyle.h"
#include "ui/messagebox.h"
#include "usecases/importsales.h"
#include "usecases/receive.h"

namespace rp {

namespace {

QToolButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QString& picture,
                           int x) {
    auto* button = FormStyle::pictureButton(parent, name, caption, picture, 72, QRect(x, 8, 105, 104));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A progress bar that shows the text it is given as it is: a step names a
// file, and a file name may hold the "%p" or "%v" a format would replace.
class StepBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void setShownText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        update();
    }
    QString text() const override { return text_; }

private:
    QString text_;
};

// The status line: its text centred, and shortened at its end with "…" when
// it is wider than the window (the tool tip then holds all of it), rather
// than cut at both ends.
class StatusLine : public QLabel {
public:
    using QLabel::QLabel;
    bool fits(const QString& text) const {
        return fontMetrics().horizontalAdvance(text) <= contentsRect().width() - 4;
    }
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (clicked && rect().contains(event->position().toPoint())) clicked();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect area = contentsRect().adjusted(2, 0, -2, 0);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// What the operator does with keyboard, mouse, pen or finger; a running
// command takes none of it.
bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

}  // namespace

TForm1::TForm1(Settings& settings, WindowCursors& tabelas, QWidget* parent)
    : QWidget(parent, FormStyle::flags(Qt::Window)),
      settings_(settings),
      tabelas_(tabelas),
      DSParametros_(new SettingsSource(settings, this)),
      showError_([this](const QString& text) { showError(this, text); }) {
    FormStyle::setUp(this, QStringLiteral("Form1"), QStringLiteral("Recebimento de Pedidos - 0.03"),
                     QSize(381, 145));

    Bevel2 = FormStyle::raisedBevel(this, QRect(18, 8, 135, 105));

    Label1 = new QLabel(QStringLiteral("&Vendedor"), this);
    Label1->setFont(FormStyle::boldArial12());
    Label1->move(53, 38);
    Label1->adjustSize();

    Representante = new QLineEdit(this);
    Representante->setObjectName(QStringLiteral("Representante"));
    Representante->setGeometry(38, 56, 88, 23);
    Representante->setFont(FormStyle::boldArial12());

    BitBtn2 = commandButton(this, "BitBtn2", QStringLiteral("&Receber"), QStringLiteral("receber"), 158);
    BitBtn3 =
        commandButton(this, "BitBtn3", QStringLiteral("&Gerar Vendas"), QStringLiteral("gerarvendas"), 267);
    connect(BitBtn2, &QToolButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QToolButton::clicked, this, &TForm1::BitBtn3Click);

    Status = new StatusLine(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setGeometry(0, height() - 16, width(), 16);
    Status->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Status->setAlignment(Qt::AlignCenter);
    static_cast<StatusLine*>(Status)->clicked = [this] { showFailedFiles(); };

    // In the free band between the buttons and the status line, as wide as
    // the controls above it, so nothing the window shows when idle moves.
    auto* bar = new StepBar(this);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setGeometry(18, 114, 354, 14);
    bar->setRange(0, 1000);
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    ProgressBar1 = bar;

    StopButton = new QPushButton(QStringLiteral("Parar"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setGeometry(312, 112, 60, 17);
    StopButton->setFocusPolicy(Qt::NoFocus);  // Esc stops from wherever the focus is
    StopButton->setToolTip(QStringLiteral("Parar (Esc)"));
    StopButton->hide();
    connect(StopButton, &QPushButton::clicked, this, &TForm1::stop);

    Representante->setToolTip(
        QStringLiteral("Código do vendedor. F2: configurações · F3: histórico · F4: pedidos recebidos · "
                       "F6: arquivos com erro"));
    connect(Representante, &QLineEdit::editingFinished, this, &TForm1::showVendedor);
    Representante->setAccessibleName(QStringLiteral("Vendedor"));
    Label1->setBuddy(Representante);
    Status->setAccessibleName(QStringLiteral("Situação"));
    ProgressBar1->setAccessibleName(QStringLiteral("Andamento"));

    setTabOrder(Representante, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    Representante->setFocus();

    // Key preview: the window sees a key before the focused control does.
    qApp->installEventFilter(this);

    tabelas_.openAtStart();
}

TForm1::~TForm1() = default;

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        // A running command lets the window repaint, and with it take
        // input: what is typed or clicked meanwhile is dropped here, but
        // for "Parar" and Esc, which stop it.
        if (running_ && isUserInput(event->type())) {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                stop();
            if (watched == StopButton && event->type() != QEvent::MouseButtonDblClick &&
                event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
                return QWidget::eventFilter(watched, event);
            return true;
        }
        if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
        // Enter presses the focused button, as Space does (Enter in the code
        // box starts nothing).
        if (event->type() == QEvent::KeyPress && (watched == BitBtn2 || watched == BitBtn3)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                static_cast<QToolButton*>(watched)->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_) {
        closing_ = true;
        if (cancelCommand_) cancelCommand_();
    }
    QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    if (!testAttribute(Qt::WA_Moved)) FormStyle::center(this);
    QWidget::showEvent(event);
}

bool TForm1::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_F3) {
        if (running_) return true;
        if (!FHistorico_) FHistorico_ = new THistorico(tabelas_.databases(), this);
        const QString code = Representante->text().trimmed();
        FHistorico_->Vendedor->setText(code.isEmpty() ? QString() : repcode::normalize(code));
        FHistorico_->exec();
        return true;
    }
    if (event->key() == Qt::Key_F4) {
        if (!running_) openReceivedOrders();
        return true;
    }
    if (event->key() == Qt::Key_F6) {
        if (!running_) showFailedFiles();
        return true;
    }
    if (event->key() != Qt::Key_F2) return false;
    if (FConfigura_) FConfigura_->exec();
    return true;
}

void TForm1::journalWarning(const QString& text) {
    // The run's own last message stays first on the line; the tool tip keeps the whole text.
    Status->setText(Status->text().isEmpty() ? text : Status->text() + QStringLiteral(" — ") + text);
    Status->setToolTip(text);
}

void TForm1::StatusMessage(const QString& text) {
    setStatusText(text);
    QCoreApplication::processEvents();
}

void TForm1::setStatusText(const QString& text) {
    Status->setText(text);
    Status->setToolTip(static_cast<StatusLine*>(Status)->fits(text) ? QString() : text);
}

void TForm1::showProgress(const Progress& progress, ProgressUnit unit) {
    if (!progressPacer_.due()) return;
    auto* bar = static_cast<StepBar*>(ProgressBar1);
    // A new value would repaint the bar at once, and processEvents below
    // again: held back, it is painted once, with the status line.
    bar->setUpdatesEnabled(false);
    if (progress.total > 0) {
        bar->setRange(0, 1000);
        bar->setValue(progressPermille(progress));
    } else {
        bar->setRange(0, 0);  // busy: how much there is to do is not known
    }
    bar->setShownText(progressLine(progress, unit));
    if (!progress.step.isEmpty()) bar->setToolTip(progress.step);
    bar->show();
    bar->setUpdatesEnabled(true);
    QCoreApplication::processEvents();
}

void TForm1::showWaiting(const QString& text) {
    auto* bar = static_cast<StepBar*>(ProgressBar1);
    bar->setRange(0, 0);  // busy: nobody knows when the server answers
    bar->setShownText(text);
    bar->show();
    QCoreApplication::processEvents();
}

void TForm1::stop() {
    if (!running_ || stopRequested_) return;
    stopRequested_ = true;
    StopButton->setEnabled(false);
    if (cancelCommand_) cancelCommand_();
}

void TForm1::hideProgress() {
    ProgressBar1->hide();
    ProgressBar1->setToolTip(QString());
    static_cast<StepBar*>(ProgressBar1)->setShownText(QString());
    progressPacer_.restart();
}

bool TForm1::readRepresentante(const QString& emptyMessage) {
    const QString code = Representante->text();
    if (code.isEmpty()) {
        StatusMessage(emptyMessage);
        return false;
    }
    const QString padded = repcode::normalize(code);
    if (padded != code) Representante->setText(padded);
    return true;
}

// A command lets the window process its events while it runs (status
// messages, progress), so it can repaint. The operator's keys and clicks are
// dropped meanwhile (eventFilter), and a click that comes some other way does
// nothing either: no command ever starts inside the running one.
void TForm1::runCommand(const std::function<void()>& command) {
    if (running_) return;
    QString error;
    QString stopped;
    stopRequested_ = false;
    ProgressBar1->setGeometry(18, 114, 290, 14);
    StopButton->setEnabled(true);
    StopButton->show();
    {
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(running_);
        error = errorOf([&] {
            try {
                command();
            } catch (const Interrupted& e) {
                stopped = e.text();
            }
        });
        // What was typed or clicked while the command ran, and is still on
        // its way, goes now, while the window still refuses it: a key typed
        // during the connection must not land in the code box afterwards.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    hideProgress();
    StopButton->hide();
    ProgressBar1->setGeometry(18, 114, 354, 14);
    cancelCommand_ = nullptr;
    stopRequested_ = false;
    if (!stopped.isEmpty()) setStatusText(stopped);
    if (closing_) {
        // The window is gone: nobody is there to read a box.
        closing_ = false;
        return;
    }
    if (!error.isEmpty()) showError_(error);
}

void TForm1::BitBtn2Click() {
    runCommand([this] {
        if (!readRepresentante(QStringLiteral("Vendedor Não Informado!"))) return;
        // The settings are read when the run starts, so a change made in the
        // dialog is the one the next run uses.
        ReceiveRun receive([this] { return settings_.conexao(); }, settings_.pasta(),
                           [this](const QString& text) { StatusMessage(text); },
                           [] { QCoreApplication::processEvents(); });
        cancelCommand_ = [&receive] { receive.cancel(); };
        struct ForgetReceive {
            std::function<void()>& cancel;
            ~ForgetReceive() { cancel = nullptr; }
        } forgetReceive{cancelCommand_};
        // The status line says "Baixando" and the file; the bar gives its bytes.
        receive.setWaiting([this](const QString& text) { showWaiting(text); });
        receive.setProgress([this](const Progress& p) {
            showProgress(Progress{QString(), p.done, p.total}, ProgressUnit::Bytes);
            ProgressBar1->setToolTip(p.step);
        });
        // However the run ends, the status line's tool tip holds the server's
        // or libcurl's own words behind a short sentence.
        failedFiles_.clear();
        struct ShowDetails {
            QLabel* status;
            const ReceiveRun& receive;
            QStringList& failed;
            ~ShowDetails() {
                QStringList tip = receive.errorDetails();
                // Each failed file in Portuguese, the server's own words after it.
                for (const ReceiveRun::FileResult& r : receive.results()) {
                    if (r.error.isEmpty()) continue;
                    const QString reason =
                        r.error == r.detail ? QStringLiteral("Falha ao receber o arquivo") : r.error;
                    failed << (r.detail.isEmpty() || r.detail == reason
                                   ? QStringLiteral("%1: %2").arg(r.name, reason)
                                   : QStringLiteral("%1: %2 (%3)").arg(r.name, reason, r.detail));
                }
                if (!failed.isEmpty())
                    tip << QStringLiteral("Clique aqui ou tecle F6 para ver os arquivos com erro");
                if (!tip.isEmpty()) status->setToolTip(tip.join(QLatin1Char('\n')));
            }
        } showDetails{Status, receive, failedFiles_};
        // A journal record that could not be written joins the status line
        // once the run's own last message is there.
        QStringList journalWarnings;
        struct SayAtEnd {
            TForm1& form;
            const QStringList& warnings;
            ~SayAtEnd() {
                for (const QString& text : warnings) form.journalWarning(text);
            }
        } sayAtEnd{*this, journalWarnings};
        usecase::ReceiveRequest request;
        request.vendedor = Representante->text();
        request.journalWarning = [&journalWarnings](const QString& text) { journalWarnings << text; };
        try {
            usecase::receive(receive, &tabelas_.databases(), request);
        } catch (const Error& e) {
            // The status line ends on why the run ended ("Diretório não
            // encontrado…"); a failed connection has said so already.
            if (!receive.connectionFailed()) setStatusText(e.message());
            throw;
        }
    });
}

void TForm1::BitBtn3Click() {
    runCommand([this] {
        if (!readRepresentante(QStringLiteral("Clique em Receber para Selecionar o Vendedor"))) return;
        const QString code = Representante->text();
        usecase::ImportRequest request;
        request.vendedor = code;
        request.status = [this](const QString& text) { setStatusText(text); };
        request.progress = [this](const Progress& p) {
            showProgress(p, ProgressUnit::Percent);
            // Thrown inside the run's transaction: the staging is as it was
            // and every file stays in the work folder.
            if (stopRequested_)
                throw Interrupted(QStringLiteral("Importação interrompida: os arquivos continuam na pasta"));
        };
        request.unposted = [this, &code](const UnpostedOrdersError& e) {
            // Whose orders would go, and how many, before anything is
            // dropped: the safe answer is the default.
            hideProgress();
            return ask(this, e.message() + QStringLiteral("\n\nDescartá-los e importar os arquivos do "
                                                          "vendedor %1?")
                                               .arg(code));
        };
        request.journalWarning = [this](const QString& text) { journalWarning(text); };
        usecase::ImportOutcome outcome;
        try {
            try {
                outcome = usecase::importSales(tabelas_.databases(), &tabelas_.databases(), settings_.pasta(),
                                               request);
            } catch (...) {
                // The run writes through statements of its own, past the
                // window's cursors; whatever ended it, it may have stored
                // something (the clients, before a failure between its commits).
                usecase::reloadAfterImport(tabelas_);
                throw;
            }
        } catch (const UnpostedOrdersError& e) {
            // Kept, as the operator chose: said on the status line, not as an error.
            hideProgress();
            setStatusText(e.message());
            return;
        } catch (const Error& e) {
            // The status line ends on why the run ended, not on its last step.
            setStatusText(e.message());
            throw;
        }
        hideProgress();
        usecase::reloadAfterImport(tabelas_, outcome.places);
        const bool staged = outcome.found;
        if (staged) {
            tabelas_.Pedidos.first();
            tabelas_.Itens.first();
            if (FResultadoImportacao_) FResultadoImportacao_->exec();
        } else {
            // Nothing new to import: what an earlier run staged may still be
            // waiting (a window closed with "Cancelar").
            tabelas_.Pedidos.refresh();
            if (tabelas_.Pedidos.recordCount() > 0)
                openReceivedOrders(
                    QStringLiteral("Não há arquivos do vendedor %1 para importar.\n\n"
                                   "Abrir os pedidos já recebidos (%2)?")
                        .arg(code, Regional::locale().toString(tabelas_.Pedidos.recordCount())));
        }
        Representante->clear();
    });
}

void TForm1::openReceivedOrders(const QString& question) {
    if (!FResultadoImportacao_) return;
    const QString error = errorOf([&] {
        tabelas_.Pedidos.refresh();
        const int count = tabelas_.Pedidos.recordCount();
        if (count == 0) {
            StatusMessage(QStringLiteral("Não há pedidos recebidos para abrir"));
            return;
        }
        const QString dono = stagedset::owner(tabelas_.Pedidos.connection());
        if (!question.isEmpty() && !ask(this, question)) return;
        // The staged set's own rep, whatever the box held: posting and the
        // reports read the box while the window is open.
        const QString before = Representante->text();
        if (!dono.isEmpty()) Representante->setText(dono);
        StatusMessage(QStringLiteral("Pedidos recebidos do vendedor %1: %2")
                          .arg(Representante->text(),
                               Regional::count(count, QStringLiteral("pedido"), QStringLiteral("pedidos"))));
        tabelas_.Pedidos.first();
        tabelas_.Itens.first();
        FResultadoImportacao_->exec();
        Representante->setText(question.isEmpty() ? before : QString());
    });
    if (!error.isEmpty()) showError_(error);
}

void TForm1::showFailedFiles() {
    if (failedFiles_.isEmpty()) return;
    QDialog list(this);
    list.setObjectName(QStringLiteral("ArquivosComErro"));
    list.setWindowTitle(QStringLiteral("Arquivos com erro"));
    auto* layout = new QVBoxLayout(&list);
    const qint64 n = failedFiles_.size();
    auto* heading = new QLabel(
        Regional::count(n, QStringLiteral("arquivo"), QStringLiteral("arquivos")) +
            (n == 1 ? QStringLiteral(" não foi recebido:") : QStringLiteral(" não foram recebidos:")),
        &list);
    auto* files = new QListWidget(&list);
    files->setObjectName(QStringLiteral("Arquivos"));
    files->addItems(failedFiles_);
    files->setAccessibleName(QStringLiteral("Arquivos com erro"));
    heading->setBuddy(files);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &list);
    connect(buttons, &QDialogButtonBox::rejected, &list, &QDialog::reject);
    layout->addWidget(heading);
    layout->addWidget(files);
    layout->addWidget(buttons);
    list.resize(qMax(480, files->sizeHintForColumn(0) + 40), 220);
    list.exec();
}

void TForm1::showVendedor() {
    if (running_) return;
    const QString text = Representante->text();
    if (text.trimmed().isEmpty()) return;
    const QString code = repcode::normalize(text);
    bool found = false;
    QString nome;
    const QString error = errorOf([&] {
        found = tabelas_.Vendedores.locate(QStringLiteral("CODIGO"), code);
        if (found) nome = tabelas_.Vendedores.text(QStringLiteral("NOME")).trimmed();
    });
    if (!error.isEmpty())
        setStatusText(error);
    else if (found)
        setStatusText(QStringLiteral("Vendedor %1: %2").arg(code, nome));
    else
        setStatusText(QStringLiteral("Vendedor %1 não cadastrado").arg(code));
}

}  // namespace rp
