#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>

namespace rp {

// Every error of the lower layers carries the exact text the operator sees.
// Only the window layer shows it in a message box; the command line prints it.
//
// Where it happened (a sales file and its line) is kept beside the message,
// not pasted into it: text() gives both, the location on a second line, and
// the error keeps its own type on the way up.
class Error : public std::exception {
public:
    explicit Error(QString message) : message_(std::move(message)) { compose(); }

    // The message and, when known, "Arquivo NAME, linha N" on a second line.
    const QString& text() const { return text_; }
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    // line counts from 1; 0 when only the file is known.
    void setLocation(const QString& file, int line);
    const QString& file() const { return file_; }
    int line() const { return line_; }

private:
    void compose();

    QString message_;
    QString file_;
    int line_ = 0;
    QString text_;
    QByteArray utf8_;
};

// A value that does not convert into a field ("'x' is not a valid date", ...).
class ConversionError : public Error {
public:
    using Error::Error;
};

// A table that cannot be opened, a refused write, a lock that did not clear.
class DatabaseError : public Error {
public:
    using Error::Error;
};

// The operator stopped a run ("Parar", a closed window). Not an Error: nothing
// failed, so no file is marked as failed and no error box is shown; the run
// undoes what it had not finished and its journal record says `interrompido`.
class Interrupted : public std::exception {
public:
    explicit Interrupted(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& text() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The text of any exception, as the operator sees it.
QString errorMessage(std::exception_ptr error);
// Runs a command and returns the text of the error that ended it; empty when
// it ended well. The windows show it; the command line prints it.
QString errorOf(const std::function<void()>& command);

}  // namespace rp
