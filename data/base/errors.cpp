/*
 * Builds the text an Error shows and turns a caught exception into text for the operator.
 */
#include "data/base/errors.h"

namespace rp {

void Error::setLocation(const QString& file, int line) {
    file_ = file;
    line_ = line;
    compose();
}

void Error::compose() {
    // Starts again from message_, so a second setLocation() replaces the location instead of
    // adding another.
    text_ = message_;
    if (!file_.isEmpty()) {
        text_ += QStringLiteral("\nArquivo %1").arg(file_);
        if (line_ > 0) text_ += QStringLiteral(", linha %1").arg(line_);
    }
    utf8_ = text_.toUtf8();
}

QString errorMessage(std::exception_ptr error) {
    // Error has to be caught before std::exception, its base class, or that handler would take it.
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

QString errorOf(const std::function<void()>& command) {
    try {
        command();
    } catch (...) {
        return errorMessage(std::current_exception());
    }
    return {};
}

}  // namespace rp
