#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace rp {

class Error;

// The program's message boxes, all titled "Receber Pedidos".
inline constexpr const char* kMessageTitle = "Receber Pedidos";

// The text of an error box gets a "." when its last character sorts after
// "." (so "... inválido" ends with a period and "Concluida!" keeps its "!").
QString errorText(const QString& text);

// Error icon, OK; returns when the box is closed. The text also goes to
// standard error, so a failure (a start-up one above all) can be read from a script.
void showError(QWidget* parent, const QString& text);
void showError(QWidget* parent, const Error& error);

// No icon, OK: a command that finished ("Atualização Concluida!").
void showMessage(QWidget* parent, const QString& text);

// Question icon, OK and Cancel; true for OK.
bool confirm(QWidget* parent, const QString& text);

// Question icon, "Sim" and "Não" ("Não" the default), with the lines in a
// list the operator can scroll; true for "Sim".
// A question answered "Sim" or "Não" ("Não" is the default); true for "Sim".
bool ask(QWidget* parent, const QString& text);

bool confirmList(QWidget* parent, const QString& text, const QStringList& lines);

// Question icon and three answers, with the lines shown as confirmList does:
// "Só os sem problemas" (QMessageBox::Yes, the default), "Todos"
// (QMessageBox::YesToAll) and "Cancelar" (QMessageBox::No, also Esc).
enum class PostingAnswer { OnlyClean, All, Cancel };
PostingAnswer askPosting(QWidget* parent, const QString& text, const QStringList& lines);

// False on platforms where no one can see or close a box (offscreen,
// minimal): a modal box there would keep the program waiting forever.
bool canShowBoxes();

}  // namespace rp
