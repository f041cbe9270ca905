/*
 * Gives the forms one look through static helpers that keep no state. Widgets made here belong to
 * the parent passed in, which deletes them, so callers must not.
 */
#include "ui/formstyle.h"

#include <QFrame>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

#include "ui/svgpicture.h"

namespace rp {

Qt::WindowFlags FormStyle::flags(Qt::WindowType kind) {
    // Qt::CustomizeWindowHint turns off the default title bar buttons, leaving just the ones
    // listed. The last flag has an effect on Windows alone; elsewhere setFixedSize in setUp holds
    // the size.
    return kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

void FormStyle::setUp(QWidget* form, const QString& name, const QString& title, QSize size) {
    form->setObjectName(name);
    form->setWindowTitle(title);
    form->setFixedSize(size);
    QFont formFont;
    formFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")});
    // Pixels, not points, so the text does not grow with the screen's DPI inside a form of fixed
    // size.
    formFont.setPixelSize(11);
    form->setFont(formFont);
}

QFont FormStyle::boldArial12() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

QFrame* FormStyle::raisedBevel(QWidget* parent, const QRect& geometry) {
    auto* bevel = new QFrame(parent);
    bevel->setGeometry(geometry);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel->setLineWidth(1);
    return bevel;
}

QToolButton* FormStyle::pictureButton(QWidget* parent, const char* name, const QString& caption,
                                      const QString& picture, int size, const QRect& geometry) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setText(caption);
    button->setFont(boldArial12());
    button->setIcon(SvgPicture::icon(picture, size));
    button->setIconSize(QSize(size, size));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

void FormStyle::center(QWidget* form) {
    // Needs the final size, so call it after setUp. A 400 x 300 form on a free area of 1920 x 1040
    // from 0,0 goes to (959 - 199, 519 - 149) = (760, 370).
    if (QScreen* s = form->screen()) form->move(s->availableGeometry().center() - form->rect().center());
}

}  // namespace rp
