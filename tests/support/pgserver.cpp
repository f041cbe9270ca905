/*
 * Sets up and tears down a throwaway PostgreSQL cluster for a test process. The first call of
 * PgServer::shared() runs the constructor, which sweeps away folders of dead processes, makes a
 * new one, runs initdb and starts postgres, trying up to five loopback ports. Both programs go
 * through spawn, and errors become exceptions through fail. The shared state is postgres_, where 0
 * means there is no server to stop, and folder_, from which the data, log and password file paths
 * are built. Extra settings are read only while the server's command line is put together, so they
 * must be added before that.
 */
#include "support/pgserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>
#include <QVersionNumber>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rp::test {

namespace {

constexpr const char* kSuperuser = "rp_teste";
// Applies to each port tried, not to the start as a whole.
constexpr int kReadyMs = 30000;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// RP_PG_BIN, or the newest /usr/lib/postgresql/N/bin.
QString findBin() {
    const QString fromEnv = qEnvironmentVariable("RP_PG_BIN");
    if (!fromEnv.isEmpty()) {
        if (!QFile::exists(fromEnv + QStringLiteral("/postgres")))
            fail(QStringLiteral("RP_PG_BIN=%1 has no postgres in it").arg(fromEnv));
        return fromEnv;
    }
    QString best;
    QVersionNumber bestVersion;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(name + QStringLiteral("/bin"));
        // Versions are compared as numbers: as text, 9.6 would sort after 16. A folder name that
        // does not begin with a number gives a null version and is passed over.
        const QVersionNumber version = QVersionNumber::fromString(name);
        if (QFile::exists(bin + QStringLiteral("/postgres")) && !version.isNull() && version > bestVersion) {
            best = bin;
            bestVersion = version;
        }
    }
    if (best.isEmpty())
        fail(QStringLiteral(
            "PostgreSQL server not found under /usr/lib/postgresql: install the Debian package postgresql "
            "(or set RP_PG_BIN to a folder with initdb and postgres)"));
    return best;
}

// The last lines of a log, for an error message.
QString tail(const QString& path, int lines = 25) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("(no log)");
    QStringList all = QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n'));
    if (all.size() > lines) all = all.mid(all.size() - lines);
    return all.join(QLatin1Char('\n'));
}

// Whom the server runs as: postgres refuses root, so a root test process
// hands it to "nobody".
struct RunAs {
    // False keeps the current user; uid and gid count only when this is true.
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

RunAs runAs() {
    RunAs as;
    if (geteuid() != 0) return as;
    const passwd* pw = getpwnam("nobody");
    if (!pw) fail(QStringLiteral("running as root, and there is no user nobody to run the server as"));
    as.drop = true;
    as.uid = pw->pw_uid;
    as.gid = pw->pw_gid;
    return as;
}

void writeFile(const QString& path, const QByteArray& content, const RunAs& owner) {
    // A new file has mode 0600 from the moment it exists, so its content is not open to others
    // even before the owner is changed.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size() ||
        (owner.drop && ::fchown(fd, owner.uid, owner.gid) != 0)) {
        // Kept before close, which may overwrite errno.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        fail(QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(strerror(err))));
    }
    ::close(fd);
}

// Starts program in folder with its output in log. Not through runuser or
// setpriv: the child changes user itself, so that the parent-death signal,
// which a change of user clears, can be set after it. With dieWithUs the
// program gets SIGQUIT (the server's immediate shutdown) when we go; more
// exactly, when the thread that started it ends.
pid_t spawn(const QString& program, const QStringList& args, const QString& folder, const QString& log,
            const RunAs& as, bool dieWithUs) {
    // Everything the child needs is made before fork: after it, in a process
    // with threads, only async-signal-safe calls.
    std::vector<std::string> strings{QFile::encodeName(program).toStdString()};
    for (const QString& a : args) strings.push_back(a.toStdString());
    std::vector<char*> argv;
    // The pointers are taken only when strings is complete: a later push_back could move the
    // strings and leave argv dangling. The same holds for any change between here and execv.
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) {
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        fail(QStringLiteral("cannot open %1").arg(log));
    }
    // Taken before fork, so the child can tell whether its parent is still this process.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        // The signal mask survives exec, so a signal blocked in the calling thread would stay
        // blocked in the program.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The copies made by dup2 do not carry close-on-exec, so they stay open in the program.
        // Standard output and error share one log in append mode.
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
        // Closes the other inherited descriptors, also those opened without close-on-exec, which a
        // long-running server would otherwise hold open.
        close_range(3, ~0U, 0);
        if (chdir(dir.constData()) != 0) _exit(126);
        // The groups are changed first, because after setuid the process no longer has the right
        // to change them.
        if (as.drop && (setgroups(1, &as.gid) != 0 || setgid(as.gid) != 0 || setuid(as.uid) != 0)) {
            static const char msg[] = "cannot change to user nobody\n";
            (void)!write(2, msg, sizeof msg - 1);
            _exit(126);
        }
        // If the parent ended between fork and prctl, the death signal would never come; a
        // different getppid reveals that case.
        if (dieWithUs && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent)) _exit(126);
        // Returns only on failure, so what follows is the error path. _exit is used because exit
        // would run the parent's exit handlers and static destructors in the child.
        execv(argv[0], argv.data());
        static const char msg[] = "cannot run the program\n";
        (void)!write(2, msg, sizeof msg - 1);
        _exit(127);
    }
    // Saved for the fork error below, since the two close calls may change it.
    const int err = errno;
    ::close(in);
    ::close(out);
    if (pid < 0) fail(QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(strerror(err))));
    return pid;
}

// A port free on 127.0.0.1 just now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // sin_port is still 0, which lets the kernel choose a port; getsockname then reads the choice
    // back. The socket is closed again so that postgres can bind the port itself.
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) fail(QStringLiteral("no free port on 127.0.0.1"));
    return ntohs(addr.sin_port);
}

QString exitText(int status) {
    if (WIFSIGNALED(status)) return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
}

// The status line of postmaster.pid, written by the server itself.
bool isReady(const QString& pidFile) {
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The status is the eighth line, index 7, so a file with fewer lines counts as not ready yet.
    // The server pads the word with blanks, hence the trimming.
    return lines.size() > 7 && lines[7].trimmed() == "ready";
}

// This and PqClear are deleters for unique_ptr, so that exec releases its connection and result
// when it throws as well.
struct PqFinish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct PqClear {
    void operator()(PGresult* r) const { PQclear(r); }
};

// The folders of test processes that crashed: named rp-pg-PID-*, for a PID
// that is no more. A live process's folder is never touched.
void removeStaleFolders() {
    const QDir temp(QDir::temp());
    for (const QString& name :
         temp.entryList({QStringLiteral("rp-pg-*-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = name.section(QLatin1Char('-'), 2, 2).toInt(&ok);
        // Signal 0 only asks whether the process exists. For rp-pg-1234-AbCdEf that is process
        // 1234. Just ESRCH counts as gone: EPERM means that it runs under another user, and its
        // folder stays.
        if (ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(QFile::encodeName(temp.filePath(name)).toStdString(), ignored);
        }
    }
}

}  // namespace

namespace {
QStringList& extraSettings() {
    // Built on first use, so addSettings also works from a static initialiser in another source
    // file.
    static QStringList settings;
    return settings;
}
}  // namespace

void PgServer::addSettings(const QStringList& settings) {
    extraSettings() += settings;
}

PgServer& PgServer::shared() {
    // Constructed once, even when threads race to get here. If the constructor throws, the next
    // call tries again from the beginning.
    static PgServer server;
    return server;
}

// findBin runs before anything is created, so a missing installation leaves nothing on disk to
// clear away.
PgServer::PgServer() : owner_(getpid()), bin_(findBin()) {
    removeStaleFolders();
    // mkdtemp replaces the six X in place, so pattern holds the real path afterwards. The PID in
    // the name is what removeStaleFolders looks at.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/rp-pg-%1-XXXXXX").arg(owner_));
    if (!mkdtemp(pattern.data()))
        fail(QStringLiteral("cannot make a folder in %1: %2")
                 .arg(QDir::tempPath(), QString::fromLocal8Bit(strerror(errno))));
    folder_ = QFile::decodeName(pattern);
    try {
        const RunAs as = runAs();
        // mkdtemp makes the folder with mode 0700, so the dropped user could not enter it unless
        // it became the owner.
        if (as.drop && ::chown(pattern.constData(), as.uid, as.gid) != 0)
            fail(QStringLiteral("cannot give %1 to nobody").arg(folder_));
        // Letters and digits only: nothing the password file would need escaped.
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        // sizeof counts the closing NUL, hence the minus one: bounded(62) gives 0 to 61, the
        // indexes of the 62 characters.
        for (int i = 0; i < 24; ++i)
            password_ += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars - 1))]);
        initdb();
        // The port is free when chosen but may be taken before postgres binds it.
        for (int attempt = 0; attempt < 5 && postgres_ == 0; ++attempt) startOnPort(freePort());
        // Still 0 means that all five ports were taken, since startOnPort throws on other
        // failures.
        if (postgres_ == 0)
            fail(QStringLiteral("postgres found no free port:\n") + tail(folder_ + "/postgres.log"));
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the server and the
        // folder are removed here.
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(folder_).toStdString(), ignored);
        throw;
    }
}

PgServer::~PgServer() {
    if (getpid() != owner_) return;
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(folder_).toStdString(), ignored);
}

void PgServer::initdb() {
    const RunAs as = runAs();
    const QString pwFile = folder_ + QStringLiteral("/pwfile");
    // Owned by the user initdb runs as, or it could not read a file of mode 0600.
    writeFile(pwFile, password_.toLatin1() + '\n', as);
    const QString log = folder_ + QStringLiteral("/initdb.log");
    const pid_t pid =
        spawn(bin_ + QStringLiteral("/initdb"),
              {QStringLiteral("--pgdata=") + folder_ + QStringLiteral("/data"),
               QStringLiteral("--username=") + QLatin1String(kSuperuser),
               QStringLiteral("--pwfile=") + pwFile, QStringLiteral("--auth=scram-sha-256"),
               QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
              folder_, log, as, false);
    int status = 0;
    // A signal handled in this process can interrupt the wait; EINTR just means to wait again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Done before the status is checked, so the file goes when initdb fails too.
    QFile::remove(pwFile);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(QStringLiteral("initdb failed (%1):\n").arg(exitText(status)) + tail(log));
}

// Returns true once the server is ready, with port_ and the environment set. Returns false only
// when the log says the address is in use, with postgres_ back at 0 so that the constructor can
// try another port. Other failures throw.
bool PgServer::startOnPort(int port) {
    const RunAs as = runAs();
    const QString log = folder_ + QStringLiteral("/postgres.log");
    // The password file is ours alone (libpq ignores one others may read),
    // in the folder that goes with the server.
    passFile_ = folder_ + QStringLiteral("/pgpass");
    // Written anew for each attempt, because libpq looks an entry up by its port. The default
    // RunAs leaves this process as the owner, since the clients read the file and the server does
    // not.
    writeFile(passFile_,
              QStringLiteral("127.0.0.1:%1:*:%2:%3\n")
                  .arg(port)
                  .arg(QLatin1String(kSuperuser), password_)
                  .toLatin1(),
              RunAs{});
    // A test server: durability traded for speed.
    QStringList arguments = {QStringLiteral("-D"), folder_ + QStringLiteral("/data"),
                             QStringLiteral("-p"), QString::number(port),
                             QStringLiteral("-k"), folder_,
                             QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                             QStringLiteral("-c"), QStringLiteral("fsync=off"),
                             QStringLiteral("-c"), QStringLiteral("full_page_writes=off"),
                             QStringLiteral("-c"), QStringLiteral("synchronous_commit=off"),
                             QStringLiteral("-c"), QStringLiteral("max_connections=50")};
    // These come last because postgres keeps the last value of a setting given twice, so
    // max_connections=200 here replaces the 50 above.
    for (const QString& setting : extraSettings()) arguments << QStringLiteral("-c") << setting;
    postgres_ = spawn(bin_ + QStringLiteral("/postgres"), arguments, folder_, log, as, true);

    // PQping needs no valid password to tell that a server accepts connections, so this works
    // before PGPASSFILE is set.
    const QByteArray ping = QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=%2 connect_timeout=2")
                                .arg(port)
                                .arg(QLatin1String(kSuperuser))
                                .toUtf8();
    const QDeadlineTimer deadline(kReadyMs);
    for (;;) {
        int status = 0;
        if (waitpid(postgres_, &status, WNOHANG) == postgres_) {
            // The process has been reaped and its number may be reused, so stop() must not signal
            // it any more.
            postgres_ = 0;
            const QString words = tail(log);
            if (words.contains(QStringLiteral("Address already in use"))) return false;
            fail(QStringLiteral("postgres stopped while starting (%1):\n").arg(exitText(status)) + words);
        }
        // Ready when the server answers and says so in its postmaster.pid: an
        // answer alone may come from another server that took the port.
        if (PQping(ping.constData()) == PQPING_OK &&
            isReady(folder_ + QStringLiteral("/data/postmaster.pid")))
            break;
        if (deadline.hasExpired()) {
            stop();
            fail(QStringLiteral("postgres not ready after %1 s:\n").arg(kReadyMs / 1000) + tail(log));
        }
        QThread::msleep(20);
    }
    port_ = port;
    // Set only after a successful start. Programs started from now on inherit it, and exec relies
    // on it as well, because uri() carries no password.
    qputenv("PGPASSFILE", QFile::encodeName(passFile_));
    // A password given otherwise would hide a missing or wrong password file.
    qunsetenv("PGPASSWORD");
    return true;
}

void PgServer::stop() {
    // Makes a second call harmless, and also a call after a start that failed.
    if (postgres_ == 0) return;
    ::kill(postgres_, SIGQUIT);
    int status = 0;
    const QDeadlineTimer deadline(10000);
    // 0 means still running. The PID, once reaped, or -1 on an error ends the loop.
    while (waitpid(postgres_, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(postgres_, SIGKILL);
            // Blocks until the killed process is reaped, so no zombie remains and the folder can
            // be removed afterwards.
            waitpid(postgres_, &status, 0);
            break;
        }
        QThread::msleep(10);
    }
    postgres_ = 0;
}

QString PgServer::superuser() const {
    return QLatin1String(kSuperuser);
}

QString PgServer::uri(const QString& database) const {
    // The database name is filled in last, so a percent escape in it, such as the %20 of "a b", is
    // not taken for a place marker. Encoded text is plain ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
        .arg(QLatin1String(kSuperuser))
        .arg(port_)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(database)));
}

// Connects to the postgres database, because a database cannot be dropped from a connection to
// itself. Each call opens its own connection.
void PgServer::exec(const QString& sql) const {
    const std::unique_ptr<PGconn, PqFinish> conn(
        PQconnectdb(uri(QStringLiteral("postgres")).toUtf8().constData()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        fail(QStringLiteral("cannot connect to the test server: ") +
             QString::fromUtf8(PQerrorMessage(conn.get())));
    const std::unique_ptr<PGresult, PqClear> result(PQexec(conn.get(), sql.toUtf8().constData()));
    // Only statements without a result set pass: a SELECT would report PGRES_TUPLES_OK and throw.
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        fail(sql + QStringLiteral(": ") + QString::fromUtf8(PQerrorMessage(conn.get())));
}

namespace {
QString quoted(QString name) {
    // A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier.
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
}  // namespace

QString PgServer::createDatabase(const QString& prefix) {
    // For example rp_1_4242 for the first database of process 4242. The atomic counter keeps names
    // apart between threads, the PID between processes.
    const QString name = QStringLiteral("%1_%2_%3").arg(prefix).arg(++databases_).arg(getpid());
    exec(QStringLiteral("CREATE DATABASE ") + quoted(name));
    return uri(name);
}

void PgServer::dropDatabase(const QString& uri) {
    // path() gives the decoded path, which undoes the encoding of uri(); mid(1) drops the leading
    // slash, so /rp_1_4242 becomes rp_1_4242.
    const QString name = QUrl(uri).path().mid(1);
    if (name.isEmpty() || name == QStringLiteral("postgres"))
        fail(QStringLiteral("not a test database: ") + uri);
    // IF EXISTS lets a database be dropped twice without an error.
    exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoted(name) + QStringLiteral(" WITH (FORCE)"));
}

}  // namespace rp::test
