/*
 * Writes an error to standard error and then shows it in a modal box. show() does not consult
 * canShowBoxes() itself, so asking first is up to the caller.
 */
#include "app/errorbox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

#include "review/messages.h"

namespace rp {

QString ErrorBox::message(const QString& text) { return errorText(text); }

bool ErrorBox::canShowBoxes() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

void ErrorBox::show(QWidget* parent, const QString& text) {
    const QString shown = message(text);
    std::fputs(shown.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    // Flushed before exec() blocks, so the text can be read while the box is still open.
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kTitle), shown, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace rp
