#pragma once

#include <QWidget>
#include <functional>

#include "data/base/progresspacer.h"
#include "data/base/progresstext.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace rp {

class Settings;
class SettingsSource;
class WindowCursors;
class TFConfigura;
class TFResultadoImportacao;
class THistorico;

// "Recebimento de Pedidos": the sales-rep code box, "Receber", "Gerar Vendas"
// and the status line. F2 opens the settings dialog.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Opens the cursors the program keeps open (throws DatabaseError naming the table).
    TForm1(Settings& settings, WindowCursors& tabelas, QWidget* parent = nullptr);
    ~TForm1() override;

    // The windows created after this one.
    void setConfigura(TFConfigura* dialog) { FConfigura_ = dialog; }
    void setResultadoImportacao(TFResultadoImportacao* window) { FResultadoImportacao_ = window; }

    SettingsSource& DSParametros() const { return *DSParametros_; }
    WindowCursors& tabelas() const { return tabelas_; }

    QFrame* Bevel2;
    QLabel* Label1;
    QLineEdit* Representante;
    QToolButton* BitBtn2;  // Receber
    QToolButton* BitBtn3;  // Gerar Vendas
    QLabel* Status;
    // Just over the status line, and only while a command runs: how far it
    // has got, its step in the tool tip. The status line keeps its messages.
    QProgressBar* ProgressBar1;
    // "Parar", beside the bar while a command runs: it (or Esc) ends the
    // command at its next safe point. The only control a running command takes.
    QPushButton* StopButton;

    // Key preview: F2, whatever Shift, Ctrl or Alt, opens the settings dialog;
    // F3 opens the run history ("Histórico"); F4 opens "Pedidos Recebidos" on
    // what is staged.
    // Returns true when it used the key.
    bool FormKeyDown(QKeyEvent* event);
    void BitBtn2Click();
    void BitBtn3Click();
    // "Pedidos Recebidos" on the staged orders, for the rep recorded with
    // them (posting and the reports read the box, which holds that code
    // while the window is open). With a question, asks it first.
    void openReceivedOrders(const QString& question = {});
    // The rep's name on the status line when the code box is left, so a
    // wrong code is seen before "Receber"; an unknown code is said so.
    void showVendedor();

    // After a receive in which some files failed: each of them with why, in
    // a list of its own ("Arquivos com erro"); a click on the status line or
    // F6 opens it. Nothing when the last receive had no failed file.
    void showFailedFiles();
    const QStringList& failedFiles() const { return failedFiles_; }

    // Sets the status line and lets the window repaint and take input.
    void StatusMessage(const QString& text);
    // Sets the status line only (the import run's per-order text).
    void setStatusText(const QString& text);

    // Shows how far the running command has got in the progress bar and
    // lets the window repaint; both at most every 50 ms, so a run that
    // reports thousands of times pays for a few dozen repaints.
    void showProgress(const Progress& progress, ProgressUnit unit);
    // What the running command waits for ("Tentativa 2 de 3: aguardando o
    // servidor… 4 s"), in the bar, at once.
    void showWaiting(const QString& text);

    // "Parar": "Receber" ends at its next safe point (no half file, no rename
    // cut in the middle), "Gerar Vendas" undoes its import; both are
    // journalled as `interrompido`. Nothing while no command runs.
    void stop();

    // True while "Receber" or "Gerar Vendas" runs. The window then takes no
    // key and no click (it still repaints), so nothing typed or clicked
    // reaches the code box or starts a command inside the running one.
    bool running() const { return running_; }

    // How an error that ends a command is shown; the default is showError.
    void setErrorHandler(std::function<void(const QString&)> handler) { showError_ = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closed while "Receber" runs: the transfer ends at once, leaving no
    // partial file, and the program ends with the window.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Empty box: the command's status message and false. Otherwise the code
    // is padded to six characters in the box.
    bool readRepresentante(const QString& emptyMessage);
    void runCommand(const std::function<void()>& command);
    void hideProgress();
    // A run whose journal record could not be written says so after its own message.
    void journalWarning(const QString& text);

    Settings& settings_;
    WindowCursors& tabelas_;
    SettingsSource* DSParametros_;
    TFConfigura* FConfigura_ = nullptr;
    TFResultadoImportacao* FResultadoImportacao_ = nullptr;
    THistorico* FHistorico_ = nullptr;
    bool running_ = false;
    bool closing_ = false;                 // closed while a command ran: no error box after it
    bool stopRequested_ = false;           // "Parar" during the running command
    QStringList failedFiles_;              // the last receive's failed files, one line each
    std::function<void()> cancelCommand_;  // ends the running command early, when it can
    ProgressPacer progressPacer_;
    std::function<void(const QString&)> showError_;
};

}  // namespace rp
