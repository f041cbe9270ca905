#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace rp {

// The support log: what each run of the program did, for whoever helps the
// operator afterwards (the run journal in PEDIDOS says what the office did;
// this says what the program on this machine went through). One file per
// user, receber-pedidos.log in $XDG_STATE_HOME/receber-pedidos
// (~/.local/state/receber-pedidos), readable by its owner only. When it
// would pass maxBytes it becomes receber-pedidos.log.1, the .1 becomes .2,
// and so on; the oldest beyond `keep` is dropped.
//
// Each line holds the time with its UTC offset, the run (an id drawn when
// the program starts, the same on every line of that run), the category and
// level, and the text. The password is never handed to it: nothing logs
// connection settings whole, and arguments after SENHA are left out.
class SupportLog {
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    static constexpr int kKeep = 3;

    // This user's log; empty when there is no folder to keep it in.
    static QString defaultPath();

    explicit SupportLog(QString path, qint64 maxBytes = kMaxBytes, int keep = kKeep);
    ~SupportLog();
    SupportLog(const SupportLog&) = delete;
    SupportLog& operator=(const SupportLog&) = delete;

    const QString& path() const { return path_; }

    // Appends whole lines, rotating first when they would take the file past
    // maxBytes. Never throws: a log that cannot be written is given up, and
    // the program goes on without it.
    void append(const QByteArray& lines);

    // text as log lines: one per line of text, each with the time, the run,
    // the category and the level in front.
    static QByteArray format(const QDateTime& when, const QString& run, const char* category, QtMsgType type,
                             const QString& text);

    // From here on Qt's messages go to the log at path (none when empty):
    // the program's own categories (rp.*) with info turned on, Qt's own
    // warnings too, and all of them on standard error as well only when echo
    // is set (--verbose), which also turns on the receive conversation
    // (rp.receive debug). Without a log, or for a fatal message, Qt's
    // messages also go where they went before. Lasts until the program ends.
    static void install(const QString& path, bool echo);
    // The id of this run of the program on every line.
    static QString runId();

private:
    bool open();
    void rotate();

    QString path_;
    qint64 maxBytes_;
    int keep_;
    int fd_ = -1;
    bool broken_ = false;  // could not be opened: not tried again
    QMutex mutex_;
};

}  // namespace rp
