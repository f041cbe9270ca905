#include "app/supportlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>

namespace rp {

namespace {

const char* levelName(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "DEPURA";
        case QtInfoMsg:
            return "INFO";
        case QtWarningMsg:
            return "AVISO";
        case QtCriticalMsg:
            return "ERRO";
        case QtFatalMsg:
            return "FATAL";
    }
    return "?";
}

// Index 0 is the live file under its plain name; higher numbers are older copies, such as
// "x.log.2".
QString numbered(const QString& path, int n) {
    return n == 0 ? path : path + QLatin1Char('.') + QString::number(n);
}

// The one log of the program and where its messages go.
struct Route {
    SupportLog* log = nullptr;
    bool echo = false;
    QtMessageHandler previous = nullptr;
    QString run;
};
Route& route() {
    static Route r;
    return r;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Route& r = route();
    const char* category = context.category ? context.category : "default";
    const bool ours = std::strncmp(category, "rp.", 3) == 0;
    const QByteArray lines = SupportLog::format(QDateTime::currentDateTime(), r.run, category, type, text);
    if (r.log) r.log->append(lines);
    // Qt's own warnings ("QStandardPaths: XDG_RUNTIME_DIR not set", a font
    // it had to replace) mean nothing to whoever runs a command: they are
    // kept for support. What ends the program, or comes when there is no
    // log to keep it, still goes where it went before.
    const bool forSupportOnly = r.log && !r.log->path().isEmpty() && type != QtFatalMsg;
    if (!ours && !forSupportOnly) {
        if (r.previous) r.previous(type, context, text);
    } else if (r.echo) {
        std::fwrite(lines.constData(), 1, static_cast<size_t>(lines.size()), stderr);
        std::fflush(stderr);
    }
}

}  // namespace

QString SupportLog::defaultPath() {
    // XDG: a relative XDG_STATE_HOME is to be ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || QDir::isRelativePath(home)) return {};
        base = QDir(home).filePath(QStringLiteral(".local/state"));
    }
    return QDir(base).filePath(QStringLiteral("receber-pedidos/receber-pedidos.log"));
}

// At least one old copy is kept. With zero, the loop in rotate would move nothing and append would
// reopen the same full file.
SupportLog::SupportLog(QString path, qint64 maxBytes, int keep)
    : path_(std::move(path)), maxBytes_(maxBytes), keep_(keep < 1 ? 1 : keep) {}

SupportLog::~SupportLog() {
    if (fd_ >= 0) ::close(fd_);
}

// A failed open sets broken_, which is never cleared, so later messages give up at once instead of
// retrying the file system each time.
bool SupportLog::open() {
    if (broken_ || path_.isEmpty()) return false;
    const QString folder = QFileInfo(path_).absolutePath();
    // Created for this user alone: the log names files, reps and servers.
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            broken_ = true;
            return false;
        }
        // Done only for a folder created here; the permissions of an existing one are left alone.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) broken_ = true;
    return fd_ >= 0;
}

// Must be called with the file open and the mutex held. It leaves fd_ at -1, so the caller has to
// open again before writing.
void SupportLog::rotate() {
    // Another run of the program may have rotated the file since we opened
    // it: then ours is already an old one and only needs letting go.
    struct stat mine {};
    struct stat named {};
    const QByteArray name = QFile::encodeName(path_);
    // Device and inode together identify a file, so this tells whether the path still names the
    // one we hold open.
    const bool stillOurs = ::fstat(fd_, &mine) == 0 && ::stat(name.constData(), &named) == 0 &&
                           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    if (stillOurs) {
        // Runs from the oldest down so that no copy is overwritten before it has moved. With keep_
        // 3: .2 becomes .3, .1 becomes .2, and the live file becomes .1; the former .3 is
        // replaced.
        for (int n = keep_ - 1; n >= 0; --n)
            ::rename(QFile::encodeName(numbered(path_, n)).constData(),
                     QFile::encodeName(numbered(path_, n + 1)).constData());
    }
    ::close(fd_);
    fd_ = -1;
}

void SupportLog::append(const QByteArray& lines) {
    QMutexLocker lock(&mutex_);
    if (fd_ < 0 && !open()) return;
    struct stat st {};
    // With a limit of 1000 and 900 bytes in the file, 100 more still fit but 150 cause a rotation.
    // An empty file is never rotated, so a message larger than the limit is written whole.
    if (::fstat(fd_, &st) == 0 && st.st_size > 0 && st.st_size + lines.size() > maxBytes_) {
        rotate();
        if (!open()) return;
    }
    const char* data = lines.constData();
    qsizetype left = lines.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, static_cast<size_t>(left));
        if (n <= 0) return;  // a full disk loses log lines, never the run
        data += n;
        left -= n;
    }
}

QByteArray SupportLog::format(const QDateTime& when, const QString& run, const char* category, QtMsgType type,
                              const QString& text) {
    // The conversion to a fixed offset makes the ISO text carry it, such as -03:00; a plain local
    // time would print without one.
    const QByteArray head = when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODateWithMs).toUtf8() +
                            " [" + run.toUtf8() + "] " + category + ' ' + levelName(type) + ": ";
    QByteArray out;
    // The heading is repeated on every line of a multi-line message, so each line can be searched
    // or filtered by run and level on its own.
    for (const QString& line : text.split(QLatin1Char('\n'))) out += head + line.toUtf8() + '\n';
    return out;
}

QString SupportLog::runId() {
    // Drawn once and then fixed for the process. Padding keeps it at eight hex digits: 255 would
    // give 000000ff.
    static const QString id =
        QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return id;
}

void SupportLog::install(const QString& path, bool echo) {
    Route& r = route();
    if (r.log) return;
    // Never freed: Qt may still log while static objects go away.
    r.log = new SupportLog(path);
    r.echo = echo;
    r.run = runId();
    // QT_LOGGING_RULES, read after these, still has the last word.
    QLoggingCategory::setFilterRules(echo ? QStringLiteral("rp.*.info=true\nrp.receive.debug=true")
                                          : QStringLiteral("rp.*.info=true"));
    r.previous = qInstallMessageHandler(handleMessage);
}

}  // namespace rp
