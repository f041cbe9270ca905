/*
 * Builds the window's message boxes, which block until answered. Errors go through errorText for
 * their closing full stop, while plain messages are shown as given. The two questions return true
 * only for the agreeing button, and their default is the refusing one.
 */
#include "review/messages.h"

#include <QMessageBox>
#include <QPushButton>

#include "data/errors.h"

namespace rp {

namespace {
const QString kTitle = QStringLiteral("Receber Pedidos");
}

QString errorText(const QString& text) {
    // Compares character codes: a text ending in a letter or digit gains a full stop, while one
    // ending in "." or ")" stays as it is.
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
    return text;
}

void showError(QWidget* parent, const Error& error) {
    showError(parent, error.text());
}

void showError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, kTitle, errorText(text), QMessageBox::Ok, parent);
    box.exec();
}

void showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

bool confirmList(QWidget* parent, const QString& text, const QStringList& lines) {
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("ConfirmaProblemas"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    box.setDefaultButton(QMessageBox::No);
    // The first lines in the box itself, every line in the details.
    constexpr int kShown = 12;
    // With 15 lines, the box shows 12 and then says 3 more are in the details; with 12 or fewer
    // nothing is added.
    QString shown = lines.mid(0, kShown).join(QLatin1Char('\n'));
    if (lines.size() > kShown)
        shown += QStringLiteral("\n… e mais %1 (veja os detalhes)").arg(lines.size() - kShown);
    box.setInformativeText(shown);
    box.setDetailedText(lines.join(QLatin1Char('\n')));
    return box.exec() == QMessageBox::Yes;
}

bool confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Pressing Enter straight away therefore cancels.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace rp
