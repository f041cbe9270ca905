/*
 * Turns finished runs into rows of RP_HISTORICO and reads them back for the operator. RunRecorder
 * stamps the start, user and machine when it is built; its finish() adds the end and outcome, logs
 * them, then tries to store the row through RunJournal::record(), and an exception there that
 * derives from std::exception ends as a warning. On the way back, list() rebuilds the records from
 * their stored text, and forEachDetail() expands a posting's range lines into its orders from the
 * posting journal. Writing and reading share the outcome words and the line break between details,
 * so both sides must change together.
 */
#include "data/journals/runjournal.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QSysInfo>
#include <algorithm>
#include <limits>

#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/base/journaltime.h"
#include "data/base/logcategories.h"
#include "data/journals/owntables.h"
#include "data/journals/postingjournal.h"

namespace rp {

namespace {
// These words are stored in RESULTADO and compared again by list(). Respelling one would make the
// rows already stored with it read back as failures, since text that matches neither kDone nor
// kInterrupted leaves both flags false.
const QString kDone = QStringLiteral("concluído");
const QString kFailed = QStringLiteral("erro");
const QString kInterrupted = QStringLiteral("interrompido");

// A run is logged under the part of the program that does it.
using LogCategory = const QLoggingCategory& (*)();
// The function itself is returned, not the category, because the qCInfo and qCWarning macros call
// what they are given. A command without a category of its own goes to lcData.
LogCategory categoryOf(const QString& comando) {
    if (comando == u"receber") return lcReceive;
    if (comando == u"gerar") return lcImport;
    if (comando == u"atualizar") return lcReview;
    return lcData;
}

// Enough of a run's details for the support log to follow it (the files
// received or imported); the journal keeps every line, a posting's orders too.
constexpr qsizetype kLoggedDetails = 20;

// Needs run.fim set, since the duration is measured from inicio to fim.
void logOutcome(const RunRecord& run) {
    const LogCategory category = categoryOf(run.comando);
    const QString head = QStringLiteral("%1 do vendedor %2: %3 em %4 ms")
                             .arg(run.comando, run.vendedor, run.resultado())
                             .arg(run.inicio.msecsTo(run.fim));
    // An interrupted run has concluido false, so it too is logged as a warning with its message.
    if (run.concluido)
        qCInfo(category).noquote() << head;
    else
        qCWarning(category).noquote() << head + QStringLiteral(": ") + run.mensagem;
    // With 23 details, the first 20 are logged and the line after them says "mais 3 linhas"; with
    // exactly 20, no such line appears.
    for (qsizetype i = 0; i < run.detalhes.size() && i < kLoggedDetails; ++i)
        qCInfo(category).noquote() << QStringLiteral("  ") + run.detalhes.at(i);
    if (run.detalhes.size() > kLoggedDetails)
        qCInfo(category).noquote()
            << QStringLiteral("  … e mais %1 linhas no histórico").arg(run.detalhes.size() - kLoggedDetails);
}
}  // namespace

// concluido wins: interrompido is looked at only when the run is not done.
QString RunRecord::resultado() const {
    if (concluido) return kDone;
    return interrompido ? kInterrupted : kFailed;
}

// Only a reference is kept, so the connection must outlive the journal.
RunJournal::RunJournal(Connection& connection) : connection_(connection) {}

QString RunJournal::currentUser() {
    // getpwuid() gives null for a user ID with no passwd entry, as can happen in a container. The
    // name is then taken from USER, and failing that the numeric ID is used. The passwd record is
    // static storage that a later call may overwrite, so its text is copied at once.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QString::number(::getuid()) : user;
}

QString RunJournal::currentMachine() {
    return QSysInfo::machineHostName();
}

namespace {

// The record of a run waits only a moment for another program's lock on the
// journal: the run is over, and its outcome must not wait behind the record.
class BriefLockWait {
public:
    static constexpr int kMs = 2000;
    // The wait is only ever shortened: a configured 30 s becomes 2000 ms, while a configured 1 s
    // stays at 1000 ms.
    explicit BriefLockWait(Connection& c) : c_(c) {
        set(std::min(kMs, DatabaseRegistry::lockWaitSeconds() * 1000));
    }
    // Puts back the configured wait, so later work on the shared connection is not left with the
    // brief one. An exception must not leave a destructor, as it would end the program.
    ~BriefLockWait() {
        try {
            set(DatabaseRegistry::lockWaitSeconds() * 1000);
        } catch (const std::exception&) {
            // a connection that is gone has no time-out left to put back
        }
    }

private:
    void set(int ms) {
        if (PgLink* pg = c_.pg())
            pg->setLockWait(ms);
        else
            sqlite3_busy_timeout(c_.handle(), ms);
    }
    Connection& c_;
};

}  // namespace

qint64 RunJournal::record(const RunRecord& run) {
    // Has to be a named variable: it lives until the function returns, so the short wait covers
    // the insert and is undone even when that throws.
    const BriefLockWait brief(connection_);
    // PostgreSQL tells the new row's ID only when asked.
    Statement& s =
        connection_.cached(QStringLiteral("INSERT INTO RP_HISTORICO (INICIO, FIM, COMANDO, VENDEDOR, "
                                          "USUARIO, MAQUINA, RESULTADO, MENSAGEM, DETALHES) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)") +
                           (connection_.isPostgres() ? QStringLiteral(" RETURNING ID") : QString()));
    s.reset();
    s.bind(0, journaltime::toStored(run.inicio));
    s.bind(1, journaltime::toStored(run.fim));
    s.bind(2, run.comando);
    s.bind(3, run.vendedor);
    s.bind(4, run.usuario);
    s.bind(5, run.maquina);
    s.bind(6, run.resultado());
    s.bind(7, run.mensagem);
    // One detail per line in a single column. A detail that itself holds a line break comes back
    // from list() as two.
    s.bind(8, run.detalhes.join(QLatin1Char('\n')));
    qint64 id = 0;
    // This also executes the insert. On SQLite the statement has no RETURNING and gives no row, so
    // id stays 0 and the ID comes from lastInsertRowid() instead.
    s.forEachRow([&](const Statement& row) { id = row.columnInt64(0); });
    return connection_.isPostgres() ? id : s.lastInsertRowid();
}

// Each text filter is bound twice, once to test whether it is empty and once to compare. The ID in
// the ordering settles runs that started at the same stored time.
QVector<RunRecord> RunJournal::list(const Filter& filter) {
    Statement& s = connection_.cached(QStringLiteral(
        "SELECT ID, INICIO, FIM, COMANDO, VENDEDOR, USUARIO, MAQUINA, RESULTADO, MENSAGEM, DETALHES "
        "FROM RP_HISTORICO WHERE (? = '' OR VENDEDOR = ?) AND (? = '' OR COMANDO = ?) AND INICIO >= ? "
        "ORDER BY INICIO DESC, ID DESC LIMIT ?"));
    QString desde;
    if (filter.desde.isValid()) desde = journaltime::toStored(filter.desde.startOfDay());
    s.reset();
    s.bind(0, filter.vendedor);
    s.bind(1, filter.vendedor);
    s.bind(2, filter.comando);
    s.bind(3, filter.comando);
    s.bind(4, desde);
    // No limit is the largest one: SQLite reads a negative LIMIT as none, PostgreSQL refuses it.
    s.bind(5, filter.limit > 0 ? qint64(filter.limit) : std::numeric_limits<qint64>::max());
    QVector<RunRecord> runs;
    s.forEachRow([&](const Statement& row) {
        RunRecord r;
        r.id = row.columnInt64(0);
        r.inicio = journaltime::fromStored(row.column(1).toString());
        r.fim = journaltime::fromStored(row.column(2).toString());
        r.comando = row.column(3).toString();
        r.vendedor = row.column(4).toString();
        r.usuario = row.column(5).toString();
        r.maquina = row.column(6).toString();
        r.concluido = row.column(7).toString() == kDone;
        r.interrompido = row.column(7).toString() == kInterrupted;
        r.mensagem = row.column(8).toString();
        const QString detalhes = row.column(9).toString();
        // Splitting an empty text would give a list of one empty line, so a run without details
        // would show a blank one.
        if (!detalhes.isEmpty()) r.detalhes = detalhes.split(QLatin1Char('\n'));
        runs << r;
    });
    return runs;
}

void RunJournal::forEachDetail(const RunRecord& run, const std::function<void(const QString&)>& fn) {
    for (const QString& line : run.detalhes) {
        // Only a posting's lines are parsed, so another command's detail that happens to look like
        // a range is still shown as it is.
        const std::optional<PostingJournal::RunRange> range =
            run.comando == u"atualizar" ? PostingJournal::parseRunLine(line) : std::nullopt;
        if (!range) {
            fn(line);
            continue;
        }
        // Shown as a posting's lines always were: the run, then its orders.
        fn(PostingJournal::runHeading(range->execucao));
        PostingJournal(connection_).forEachOfRun(*range, fn);
    }
}

// The start time is taken here, so the recorder should be built just before the work it measures.
RunRecorder::RunRecorder(DatabaseRegistry* databases, QString comando, QString vendedor, StatusFn warn)
    : databases_(databases), warn_(std::move(warn)) {
    run_.comando = std::move(comando);
    run_.vendedor = std::move(vendedor);
    run_.inicio = QDateTime::currentDateTime();
    run_.usuario = RunJournal::currentUser();
    run_.maquina = RunJournal::currentMachine();
}

void RunRecorder::finish(bool done, const QString& message) {
    if (finished_) return;
    // Set before anything else, so that the first outcome stands: a later call neither logs nor
    // stores a second one.
    finished_ = true;
    run_.fim = QDateTime::currentDateTime();
    run_.concluido = done;
    run_.mensagem = message;
    // Logged before the journal is tried, so the outcome reaches the log even without a registry
    // or when the row cannot be written.
    logOutcome(run_);
    if (!databases_) return;
    try {
        // Opening the connection and checking the table are inside the try as well, so a database
        // that cannot be reached gives a warning, not a failed run.
        Connection& connection = databases_->connection(QStringLiteral("PEDIDOS"));
        owntables::check(connection, QStringLiteral("PEDIDOS"));
        RunJournal(connection).record(run_);
    } catch (const std::exception& e) {
        const QString why =
            QStringLiteral("Histórico não gravado: %1").arg(errorMessage(std::current_exception()));
        qCWarning(lcData).noquote() << why;
        if (warn_) {
            // The callback may throw, and this may be running while operator() handles the run's
            // own exception; letting another one out would hide that error.
            try {
                warn_(why);
            } catch (...) {
            }
        }
    }
}

}  // namespace rp
