#include "review/messages.h"

#include <QMessageBox>

#include "data/errors.h"

namespace rp {

namespace {
const QString kTitle = QStringLiteral("Receber Pedidos");
}

QString errorText(const QString& text) {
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

bool confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace rp
