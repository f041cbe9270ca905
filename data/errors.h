#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace rp {

// Every error of the lower layers carries the exact text the operator sees.
// Only the window layer shows it in a message box; the command line prints it.
class Error : public std::exception {
public:
    explicit Error(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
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

}  // namespace rp
