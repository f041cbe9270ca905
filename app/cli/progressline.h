#pragma once

#include <QString>

#include "data/base/progresspacer.h"
#include "data/base/progresstext.h"

class QTextStream;

namespace rp::cli {

// A long run's progress on the command line: one line on standard error,
// written over in place ("\r") at most every 50 ms and cleared at the end,
// and only when standard error is a terminal that takes escape codes; a
// pipe, a log file or TERM=dumb gets nothing from it.
class ProgressLine {
public:
    // err: the stream on standard error.
    ProgressLine(QTextStream& err, ProgressUnit unit);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(const Progress& progress);
    // Takes the line away (before a message on standard error, and at the end).
    void clear();
    // A line on out (standard output). When that is the terminal too, the
    // progress line is taken away first and drawn again under the message.
    void print(QTextStream& out, const QString& text);

private:
    QTextStream& err_;
    ProgressUnit unit_;
    bool terminal_;
    bool outputOnTerminal_;
    int columns_;
    QString shown_;  // the line on the terminal now, if any
    ProgressPacer pacer_;
};

}  // namespace rp::cli
