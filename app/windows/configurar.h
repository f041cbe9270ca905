#pragma once

#include <QDialog>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

namespace rp {

class SettingsSource;

// "Configurações": the FTP host, user, password and remote directory.
// Each box is bound to one field of the main window's DSParametros; what the
// operator types is stored when the box loses the focus and when the dialog
// closes ("Voltar", the close box). "Cancelar" (and Esc) puts back what the
// boxes held when the dialog opened. The password is stored only when the
// dialog closes: a stored one that cannot be read could not be put back.
// Each opening starts in the first box.
class TFConfigura : public QDialog {
    Q_OBJECT
public:
    explicit TFConfigura(SettingsSource& DSParametros, QWidget* parent = nullptr);
    ~TFConfigura() override;

    QFrame* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* DBEdit1;         // FTP
    QLineEdit* DBEdit2;         // USUARIO
    QLineEdit* DBEdit3;         // SENHA, one "*" per character
    QLineEdit* DBEdit4;         // DIRETORIO
    QToolButton* SpeedButton3;  // Voltar
    QToolButton* CancelButton;  // Cancelar

    // Key handler of the four boxes: Enter and Down go to the next box, Up to
    // the previous one, wrapping around. Returns true when it used the key.
    bool DBEdit1KeyDown(QLineEdit* sender, QKeyEvent* event);
    void SpeedButton3Click();
    // "Cancelar": closes the dialog and puts back what the boxes held when it opened.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadFields();
    void commit(QLineEdit* box);
    void commitAll();
    QString fieldOf(QLineEdit* box) const;

    SettingsSource& DSParametros_;
    QList<QLineEdit*> boxes_;    // tab order
    QStringList opened_;         // what each box showed when the dialog opened
    QList<QLineEdit*> written_;  // boxes stored since then
    bool cancelling_ = false;
};

}  // namespace rp
