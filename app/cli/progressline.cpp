#include "app/cli/progressline.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QTextStream>

namespace rp::cli {

namespace {

// Erases from the cursor to the end of the line.
constexpr const char* kEraseLine = "\x1b[K";

// A terminal that takes no escape codes (TERM=dumb, as editors' shells and
// some consoles set it, or none at all) gets no progress line: rewriting it
// in place needs them.
bool takesEscapeCodes() {
    const QByteArray term = qgetenv("TERM");
    return !term.isEmpty() && term != "dumb";
}

int terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

ProgressLine::ProgressLine(QTextStream& err, ProgressUnit unit)
    : err_(err),
      unit_(unit),
      terminal_(::isatty(STDERR_FILENO) == 1 && takesEscapeCodes()),
      outputOnTerminal_(::isatty(STDOUT_FILENO) == 1),
      columns_(terminal_ ? terminalColumns() : 80) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::show(const Progress& progress) {
    if (!terminal_ || !pacer_.due()) return;
    // A line longer than the terminal would wrap, and "\r" would then
    // rewrite only its last part.
    shown_ = progressLine(progress, unit_).left(qMax(1, columns_ - 1));
    err_ << '\r' << shown_ << kEraseLine;
    err_.flush();
}

void ProgressLine::clear() {
    if (shown_.isEmpty()) return;
    err_ << '\r' << kEraseLine;
    err_.flush();
    shown_.clear();
}

void ProgressLine::print(QTextStream& out, const QString& text) {
    if (shown_.isEmpty() || !outputOnTerminal_) {
        // Buffered: an import of ten thousand orders is ten thousand lines.
        out << text << '\n';
        return;
    }
    err_ << '\r' << kEraseLine;
    err_.flush();
    out << text << Qt::endl;
    err_ << shown_ << kEraseLine;
    err_.flush();
}

}  // namespace rp::cli
