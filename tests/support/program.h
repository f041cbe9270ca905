#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace rp::test {

// One run of a program as a separate process, offscreen, with what it wrote.
struct Outcome {
    int code = -1;  // -1: it did not start, crashed or did not end in time
    QByteArray out;
    QByteArray err;
};
// asNobody: run as the user nobody (root reads every file, so what another
// user cannot read is tried as one). env: "NAME=value" sets a variable,
// "-NAME" takes it away.
Outcome runProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                   int timeoutMs = 120000, bool asNobody = false, const QStringList& env = {});

// The same run, what it wrote read as UTF-8 text.
struct TextOutcome {
    int code = -1;
    QString out;
    QString err;
};
TextOutcome runProgramText(const QString& program, const QStringList& args, const QByteArray& input = {});

// The same with standard error on a pseudo-terminal (standard output still
// a pipe): err holds what the program wrote to that terminal, as it wrote it.
// env: "NAME=value" sets a variable.
Outcome runProgramOnTerminal(const QString& program, const QStringList& args, int timeoutMs = 120000,
                             const QStringList& env = {});

// One value from a database file, outside the program (a new connection each time).
QVariant fileScalar(const QString& dbFile, const QString& sql);

}  // namespace rp::test
