/*
 * Runs programs as child processes and hands back their exit code and output, with the error
 * stream read either from a pipe or from a pseudo-terminal. The two run functions build the
 * child's environment from the current one, wait with a time limit and kill a program that exceeds
 * it. A separate helper reads a single value from an SQLite file over a connection of its own.
 */
#include "support/program.h"

#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <atomic>
#include <thread>

namespace rp::test {

Outcome runProgram(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs,
                   bool asNobody, const QStringList& extraEnv) {
    QProcess p;
    if (asNobody)
        p.setChildProcessModifier([] {
            // Runs in the child before exec. Groups and gid go before uid, because setuid gives up
            // the right to change them; if a step fails the child exits, so the program never runs
            // as root by mistake.
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(126);
        });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Applied after QT_QPA_PLATFORM, so a test can override it. A=b=c sets A to b=c, since only
    // the first equals sign separates.
    for (const QString& e : extraEnv) {
        if (e.startsWith(QLatin1Char('-')))
            env.remove(e.mid(1));
        else
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    }
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return {};
    p.write(input);
    // The program sees end of input once the written bytes are through; without this, one that
    // reads to the end would wait until the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // Output gathered before the time limit is dropped: the caller gets an empty Outcome with
        // code -1.
        p.kill();
        p.waitForFinished();
        return {};
    }
    Outcome r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

Outcome runProgramOnTerminal(const QString& program, const QStringList& args, int timeoutMs,
                             const QStringList& extraEnv) {
    int master = -1;
    int slave = -1;
    // A program that asks for the terminal's size gets 24 rows and 100 columns.
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 100;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
    const char* slaveName = ::ttyname(slave);
    if (!slaveName) {
        ::close(master);
        ::close(slave);
        return {};
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A terminal that takes escape codes, whatever ran the tests.
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
    for (const QString& e : extraEnv)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QString::fromLocal8Bit(slaveName));
    p.start(program, args);
    ::close(slave);  // the child has its own

    // The terminal is read while the program runs: a full terminal buffer
    // would make it wait.
    QByteArray terminal;
    // Tells the reader that the program is over. terminal needs no lock: only the reader touches
    // it until join.
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, 50) > 0) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) {
                    terminal.append(buffer, qsizetype(n));
                    continue;
                }
                break;  // no writer left
            }
            // Looked at only when nothing arrived for 50 ms, so remaining output is drained first.
            // It also ends the loop when a process left behind by the program keeps the terminal
            // open.
            if (ended) break;  // and nothing more came within the wait
        }
    });
    Outcome r;
    if (p.waitForStarted(10000)) {
        if (p.waitForFinished(timeoutMs)) {
            r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        } else {
            // Unlike in runProgram, what was written before the time limit is still returned, with
            // code -1.
            p.kill();
            p.waitForFinished();
        }
    }
    ended = true;
    reader.join();
    ::close(master);
    r.out = p.readAllStandardOutput();
    r.err = terminal;
    return r;
}

QVariant fileScalar(const QString& dbFile, const QString& sql) {
    // A unique connection name keeps calls from replacing each other's connection.
    const QString name = QUuid::createUuid().toString();
    QVariant v;
    {
        // The inner block destroys q and db before removeDatabase, which must not be called while
        // they still use the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next()) v = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    // Still an invalid QVariant when the file does not open, the statement fails or there is no
    // row.
    return v;
}

TextOutcome runProgramText(const QString& program, const QStringList& args, const QByteArray& input) {
    const Outcome r = runProgram(program, args, input);
    return {r.code, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

}  // namespace rp::test
