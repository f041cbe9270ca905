/*
 * Shows the program's modal boxes and turns the button pressed into a bool or a PostingAnswer.
 * Each function builds its box on the stack and blocks in exec() until it is closed. The two
 * questions about problems share showLines(), which keeps a long list from outgrowing the screen.
 * Nothing here asks canShowBoxes(), so that is up to the caller.
 */
#include "ui/messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "data/base/errors.h"

namespace rp {

namespace {
QString title() {
    return QString::fromLatin1(kMessageTitle);
}
}  // namespace

QString errorText(const QString& text) {
    // 'o' sorts after '.', so "inválido" becomes "inválido."; '!' and ')' sort before it and stay
    // last, and a text that already ends in "." gets no second one. The empty check comes first
    // because back() needs a character.
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
    return text;
}

void showError(QWidget* parent, const QString& text) {
    const QString shown = errorText(text);
    // Written and flushed before exec(), which blocks: a script reading standard error gets the
    // text while the box is still open.
    std::fputs(shown.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, title(), shown, QMessageBox::Ok, parent);
    box.exec();
}

void showError(QWidget* parent, const Error& error) {
    showError(parent, error.text());
}

void showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Enter takes the default button, so a key pressed by habit refuses. Closing the box or
    // pressing Esc also gives Cancel, hence false.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

bool ask(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, parent);
    // The captions are set by hand, so they are in Portuguese even where Qt's own translation is
    // not installed.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

namespace {
// The first lines in the box itself, every line in the details.
void showLines(QMessageBox& box, const QStringList& lines) {
    // With 15 lines the box shows the first 12 and "… e mais 3"; with exactly 12 it shows them all
    // and no such tail.
    constexpr int kShown = 12;
    QString shown = lines.mid(0, kShown).join(QLatin1Char('\n'));
    if (lines.size() > kShown)
        shown += QStringLiteral("\n… e mais %1 (veja os detalhes)").arg(lines.size() - kShown);
    box.setInformativeText(shown);
    box.setDetailedText(lines.join(QLatin1Char('\n')));
}
}  // namespace

bool confirmList(QWidget* parent, const QString& text, const QStringList& lines) {
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("ConfirmaProblemas"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    box.setDefaultButton(QMessageBox::No);
    showLines(box, lines);
    return box.exec() == QMessageBox::Yes;
}

PostingAnswer askPosting(QWidget* parent, const QString& text, const QStringList& lines) {
    QMessageBox box(QMessageBox::Question, title(), text,
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("ConfirmaProblemas"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Só os sem problemas"));
    box.button(QMessageBox::YesToAll)->setText(QStringLiteral("Todos"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Cancelar"));
    box.setDefaultButton(QMessageBox::Yes);
    // Enter posts the orders without problems, but Esc and closing the box answer No, which the
    // default branch below turns into Cancel.
    box.setEscapeButton(QMessageBox::No);
    showLines(box, lines);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return PostingAnswer::OnlyClean;
        case QMessageBox::YesToAll:
            return PostingAnswer::All;
        default:
            return PostingAnswer::Cancel;
    }
}

// Call it once the QGuiApplication exists: before that the platform name is empty, and the answer
// would be true.
bool canShowBoxes() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

}  // namespace rp
