/*
 * Shows four connection settings in a dialog and moves their text to and from a SettingsSource.
 * Each showing reloads the boxes and remembers what they held. Typing marks a box as modified, and
 * only modified boxes are stored, either when editing finishes or when the dialog hides. Hiding is
 * also where a cancelled edit is undone, guided by a flag set before the dialog closes. The order
 * of boxes_ holds this together: it gives the tab order and the index into both the source's field
 * list and the remembered texts.
 */
#include "app/windows/configurar.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/windows/settingssource.h"
#include "data/base/errors.h"
#include "ui/formstyle.h"
#include "ui/messagebox.h"
#include "ui/passwordstyle.h"

namespace rp {

namespace {

QLabel* rightLabel(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, h);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setFont(FormStyle::boldArial12());
    return label;
}

QLineEdit* box(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, h);
    edit->setFont(FormStyle::boldArial12());
    return edit;
}

}  // namespace

// DSParametros is kept by reference, so it must outlive the dialog. Nothing is read from it here;
// the boxes stay empty until showEvent.
TFConfigura::TFConfigura(SettingsSource& DSParametros, QWidget* parent)
    : QDialog(parent, FormStyle::flags(Qt::Dialog)), DSParametros_(DSParametros) {
    FormStyle::setUp(this, QStringLiteral("FConfigura"), QStringLiteral("Configurações"), QSize(475, 105));

    Bevel1 = FormStyle::raisedBevel(this, QRect(5, 6, 370, 90));

    // Alt and the underlined letter go to the label's box.
    Label1 = rightLabel(this, QStringLiteral("&Servidor FTP:"), 10, 19, 109, 16);
    Label2 = rightLabel(this, QStringLiteral("&Usuário:"), 10, 43, 109, 16);
    Label3 = rightLabel(this, QStringLiteral("S&enha:"), 171, 43, 97, 16);
    Label4 = rightLabel(this, QStringLiteral("&Diretório Arquivos:"), 10, 67, 109, 16);

    DBEdit1 = box(this, "DBEdit1", 123, 15, 241, 23);
    DBEdit2 = box(this, "DBEdit2", 123, 39, 89, 23);
    DBEdit3 = box(this, "DBEdit3", 275, 39, 89, 23);
    DBEdit4 = box(this, "DBEdit4", 123, 63, 241, 23);
    // A screen reader names each box after its label.
    const QList<std::pair<QLabel*, QLineEdit*>> pairs = {
        {Label1, DBEdit1}, {Label2, DBEdit2}, {Label3, DBEdit3}, {Label4, DBEdit4}};
    for (const auto& [label, edit] : pairs) {
        label->setBuddy(edit);
        // "&Usuário:" loses its ampersand and then its last character, giving "Usuário". This
        // relies on each label ending in a one-character colon.
        edit->setAccessibleName(label->text().remove(u'&').chopped(1));
    }
    DBEdit3->setEchoMode(QLineEdit::Password);
    auto* stars = new PasswordStyle();
    stars->setParent(this);  // the box does not own its style
    DBEdit3->setStyle(stars);
    boxes_ = {DBEdit1, DBEdit2, DBEdit3, DBEdit4};
    for (int i = 0; i + 1 < boxes_.size(); ++i) setTabOrder(boxes_[i], boxes_[i + 1]);
    for (QLineEdit* edit : boxes_) {
        edit->installEventFilter(this);
        // Enter never reaches the box, because the event filter uses it, but the focus change it
        // causes makes the box emit editingFinished. A typed password stays marked as modified
        // until hideEvent.
        if (edit != DBEdit3) connect(edit, &QLineEdit::editingFinished, this, [this, edit] { commit(edit); });
    }

    // "Voltar" a little higher than its old place, to leave room for "Cancelar" under it.
    SpeedButton3 = FormStyle::pictureButton(this, "SpeedButton3", QStringLiteral("&Voltar"),
                                            QStringLiteral("voltar"), 32, QRect(385, 6, 81, 65));
    SpeedButton3->setAutoRaise(true);
    SpeedButton3->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFConfigura::SpeedButton3Click);
    CancelButton = new QToolButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setText(QStringLiteral("&Cancelar"));
    CancelButton->setFont(FormStyle::boldArial12());
    CancelButton->setGeometry(385, 74, 81, 22);
    CancelButton->setAutoRaise(true);
    // A click leaves the focus in the box being edited, so pressing the button does not by itself
    // make that box store its text.
    CancelButton->setFocusPolicy(Qt::NoFocus);
    CancelButton->setToolTip(QStringLiteral("Desfaz o que foi digitado desde que a janela abriu (Esc)"));
    connect(CancelButton, &QToolButton::clicked, this, &TFConfigura::cancel);

    DBEdit1->setFocus();
}

TFConfigura::~TFConfigura() = default;

// Box and field are matched by position alone: DBEdit2, at index 1, gets the second entry of
// fields(). Reordering either list alone would store values under the wrong field.
QString TFConfigura::fieldOf(QLineEdit* edit) const {
    const int i = boxes_.indexOf(edit);
    return i < 0 ? QString() : SettingsSource::fields().at(i);
}

void TFConfigura::loadFields() {
    opened_.clear();
    written_.clear();
    for (QLineEdit* edit : boxes_) {
        QString value;
        const QString error = errorOf([&] { value = DSParametros_.text(fieldOf(edit)); });
        if (!error.isEmpty()) showError(this, error);
        edit->setText(value);  // also clears the box's modified flag
        // Added even when the read failed and value is empty, so that the indexes of opened_ keep
        // matching boxes_.
        opened_ << value;
    }
}

// Only what the operator typed is written: a password that could not be
// read shows an empty box, and closing the dialog must not erase it.
void TFConfigura::commit(QLineEdit* edit) {
    if (!edit->isModified()) return;
    // Cleared before storing, so a second commit of the same text, such as one started while an
    // error is shown, does nothing.
    edit->setModified(false);
    const QString error = errorOf([&] { DSParametros_.setText(fieldOf(edit), edit->text()); });
    if (!error.isEmpty()) showError(this, error);
    // Recorded once, even if storing failed, so that cancelling writes the opening text back.
    if (!written_.contains(edit)) written_ << edit;
}

void TFConfigura::commitAll() {
    for (QLineEdit* edit : boxes_) commit(edit);
}

bool TFConfigura::DBEdit1KeyDown(QLineEdit* sender, QKeyEvent* event) {
    const int i = boxes_.indexOf(sender);
    if (i < 0) return false;
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            step = 1;
            break;
        case Qt::Key_Up:
            step = -1;
            break;
        default:
            return false;
    }
    const int n = static_cast<int>(boxes_.size());
    // Adding n keeps the left side of % from going negative. With four boxes, Down from the last
    // gives (3 + 1 + 4) % 4 = 0, and Up from the first gives (0 - 1 + 4) % 4 = 3.
    boxes_[(i + step + n) % n]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TFConfigura::SpeedButton3Click() {
    close();
}

void TFConfigura::cancel() {
    // Must come before close(), which runs hideEvent before it returns.
    cancelling_ = true;
    close();
}

void TFConfigura::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Esc with reject(), hiding the dialog without the flag, and hideEvent
    // would then store the edits.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFConfigura::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && DBEdit1KeyDown(edit, static_cast<QKeyEvent*>(event))) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFConfigura::showEvent(QShowEvent* event) {
    cancelling_ = false;
    loadFields();
    FormStyle::center(this);
    QDialog::showEvent(event);
    // Every opening, not only the first: the focus left in another box
    // would send "Enter, Enter" into the wrong field.
    DBEdit1->setFocus(Qt::OtherFocusReason);
}

void TFConfigura::hideEvent(QHideEvent* event) {
    if (!cancelling_) {
        // Picks up the password and any box whose editing had not finished.
        commitAll();
    } else {
        // Only the boxes stored since the opening go back; the password
        // was never stored, and what was typed is dropped.
        for (QLineEdit* edit : std::as_const(written_)) {
            // A box opened with "a" and stored as "b", then "c", goes back to "a". A failure is
            // shown and the loop goes on to the remaining boxes.
            const QString error =
                errorOf([&] { DSParametros_.setText(fieldOf(edit), opened_.at(boxes_.indexOf(edit))); });
            if (!error.isEmpty()) showError(this, error);
        }
        // With the flags cleared, a later editingFinished cannot store the dropped text.
        for (QLineEdit* edit : boxes_) edit->setModified(false);
    }
    written_.clear();
    cancelling_ = false;
    QDialog::hideEvent(event);
}

}  // namespace rp
