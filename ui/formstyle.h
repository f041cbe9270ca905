#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

class QFrame;
class QToolButton;
class QWidget;

namespace rp {

// The look the program's own forms share: a fixed size with a title, a system
// menu and a close button only, the form font, bold Arial 12 px for the
// captions and boxes, raised bevels and picture buttons.
class FormStyle {
public:
    // The window flags of a fixed-size form; kind is Qt::Window or Qt::Dialog.
    static Qt::WindowFlags flags(Qt::WindowType kind);

    // Object name, title, fixed size and the form font ("MS Sans Serif" where
    // the system has it, else Arial, 11 px).
    static void setUp(QWidget* form, const QString& name, const QString& title, QSize size);

    static QFont boldArial12();

    // A raised bevel with a one-pixel edge.
    static QFrame* raisedBevel(QWidget* parent, const QRect& geometry);

    // A button with its picture (size x size) above its caption in bold Arial 12 px.
    static QToolButton* pictureButton(QWidget* parent, const char* name, const QString& caption,
                                      const QString& picture, int size, const QRect& geometry);

    // Puts the form in the middle of its screen.
    static void center(QWidget* form);
};

}  // namespace rp
