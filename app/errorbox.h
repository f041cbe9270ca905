#pragma once

#include <QString>

class QWidget;

namespace rp {

// How the program shows an error that ended a command or the start-up: a
// message box titled "Receber Pedidos" with an error icon and an OK button.
class ErrorBox {
public:
    static constexpr const char* kTitle = "Receber Pedidos";

    // The error's text, with "." appended when its last character sorts after ".".
    static QString message(const QString& text);

    // Shows the box modally and returns when it is closed. The message also
    // goes to standard error, so a start-up failure can be read from a script.
    static void show(QWidget* parent, const QString& text);

    // False on platforms where no one can see or close a box (offscreen,
    // minimal): a modal box there would keep the program waiting forever.
    static bool canShowBoxes();
};

}  // namespace rp
