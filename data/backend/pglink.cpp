/*
 * Opens a session with a PostgreSQL server through libpq and runs SQL on it, either at once or as
 * prepared statements stepped row by row. exec, rows and step go through the same stages: a lost
 * connection is reopened if no transaction is open, waiting bulk rows are flushed, the round trip
 * is made under a Waiting guard, and a failure becomes a DatabaseError. The link and its
 * statements share a generation number, raised at each reconnection, which tells a statement that
 * it has to be prepared again. Error texts and states are copied out of a libpq result before it
 * is cleared, since they live inside it.
 */
#include "data/backend/pglink.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/backend/databases.h"
#include "data/backend/pgbulktable.h"
#include "data/backend/pglockwatch.h"
#include "data/backend/pgpassfile.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"

namespace rp {

namespace {

// Type identifiers of the built-in types (pg_type.oid), fixed by the server.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// A null pointer gives an empty text, so libpq fields that may be absent can be passed straight
// in.
QString trimmed(const char* text) {
    return QString::fromUtf8(text ? text : "").trimmed();
}

// '?' marks become $1, $2, … outside quoted texts and names.
QString numberedParameters(const QString& sql, int* count) {
    QString out;
    out.reserve(sql.size() + 16);
    // Null outside quotes, otherwise the character that closes the quoted part. With a = ? AND b =
    // '?' the result is a = $1 AND b = '?' and the count is 1.
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote inside a text closes it and opens it again at once, so a mark after
            // it, as in 'it''s ?', still counts as quoted.
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    *count = n;
    return out;
}

}  // namespace

namespace pglocation {

// Tells by the scheme alone, after trimming and in any letter case; the keyword form host=…
// dbname=… is not taken for a URI.
bool isUri(const QString& location) {
    const QString l = location.trimmed();
    return l.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           l.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// Throws if libpq cannot parse the address or if it carries a password. Nothing is connected here,
// so a bad address is refused before any network traffic.
void check(const QString& uri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.trimmed().toUtf8().constData(), &error);
    if (!options) {
        // Copied before PQfreemem, because the message belongs to libpq's buffer.
        const QString why = trimmed(error);
        PQfreemem(error);
        throw DatabaseError(
            QStringLiteral("Endereço de banco de dados PostgreSQL inválido: %1 (%2)").arg(uri, why));
    }
    // The finding is kept in a flag so that the options can be freed before the throw.
    // PQconninfoParse fills in just what the address itself says, so a password from the
    // environment or the password file does not set it. An empty one passes too.
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) password = true;
    PQconninfoFree(options);
    if (password)
        throw DatabaseError(QStringLiteral(
            "O endereço do banco de dados PostgreSQL não pode conter a senha: guarde-a no arquivo de senhas "
            "do PostgreSQL (~/.pgpass, ou o arquivo indicado por PGPASSFILE)"));
}

}  // namespace pglocation

// Either leaves a working, configured session or throws. The address is checked first, which also
// keeps passwords out of the messages below that quote uri_.
PgLink::PgLink(const QString& uri) : uri_(uri.trimmed()) {
    pglocation::check(uri_);
    const QByteArray dbname = uri_.toUtf8();
    // The name the server shows for this session, so that another machine
    // waiting for one of its locks can say whose it is (the server keeps 63 bytes).
    const QByteArray application =
        QStringLiteral("receber-pedidos em %1").arg(QSysInfo::machineHostName()).toUtf8().left(63);
    // The URI may set its own time-outs and keep-alives: a connection that
    // stalls (a cable pulled, a server gone) is noticed within a minute and
    // a half rather than after the system's two hours. The encoding and the name are ours.
    const char* keywords[] = {
        "connect_timeout",  "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
        "tcp_user_timeout", "dbname",     "client_encoding", "application_name",    nullptr};
    // Runs in step with the keywords, up to the null that ends both: an entry added to one needs
    // its partner at the same place in the other. The keep-alives give up after 30 + 6 × 10 = 90
    // seconds, the same as the 90000 milliseconds of tcp_user_timeout.
    const char* values[] = {
        "10", "1", "30", "10", "6", "90000", dbname.constData(), "UTF8", application.constData(), nullptr};
    // The 1 makes libpq expand dbname as a whole connection string. A later keyword wins over an
    // earlier one, so the address overrides what stands before dbname, and client_encoding and
    // application_name override the address. Moving dbname in the list changes who wins.
    conn_ = PQconnectdbParams(keywords, values, 1);
    countRoundTrip();
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        QString why = conn_ ? trimmed(PQerrorMessage(conn_)) : QStringLiteral("sem memória");
        // Asked while the connection still exists, since the hint is worked out from it.
        const QString hint = pgpassfile::missingPasswordHint(conn_);
        if (!hint.isEmpty()) why += QStringLiteral(". ") + hint;
        // libpq hands back an object even for a failed attempt, and the destructor does not run
        // when a constructor throws, so it has to be released here.
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        throw DatabaseError(
            QStringLiteral("Não foi possível conectar ao banco de dados %1: %2").arg(uri_, why));
    }
    // The server's notices ("already exists, skipping") belong in the support log, not on standard error.
    PQsetNoticeProcessor(
        conn_, [](void*, const char* message) { qCInfo(lcData).noquote() << trimmed(message); }, nullptr);
    // Runs before watch_ exists; Waiting accepts a null watch, so these first statements simply go
    // unwatched.
    setUp();
    // The holder is looked up half-way through the wait, at most a second in.
    watch_ = std::make_unique<PgLockWatch>(uri_, PQbackendPID(conn_),
                                           std::min(1000, DatabaseRegistry::lockWaitSeconds() * 500));
}

// These settings belong to the server session and vanish with it, so this runs after the first
// connection and again after each reconnection. Its own exec calls come back into reconnectIfLost,
// which returns at once because the connection is good by then.
void PgLink::setUp() {
    // Dates come back as YYYY-MM-DD and doubles with every digit they need;
    // no statement waits for another session's lock longer than the setting.
    exec(QStringLiteral("SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 3"));
    setLockWait(DatabaseRegistry::lockWaitSeconds() * 1000);
}

// Does nothing inside a transaction: what it had written is gone with the old session, and going
// on in a new one would silently keep just the second half. The next command fails instead and the
// caller learns of the loss.
void PgLink::reconnectIfLost() {
    // PQstatus reports what libpq already knows and does not ask the server. A connection dropped
    // while idle still looks good here and is found by the next command, which is why exec, rows
    // and step each have a second try of their own.
    if (transaction_ || PQstatus(conn_) != CONNECTION_BAD) return;
    discard();
    PQreset(conn_);
    countRoundTrip();
    if (PQstatus(conn_) != CONNECTION_OK)
        throw DatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados %1: %2")
                                .arg(uri_, trimmed(PQerrorMessage(conn_))));
    // Raised once the new session is up and before anything runs on it. Prepared statements and
    // session tables died with the old one, and whoever recorded the former number can tell that
    // theirs are stale. After a failed reset the number stays and the next call tries again.
    ++generation_;
    // The new session has another server process, and the watch has to follow that one.
    if (watch_) watch_->setPid(PQbackendPID(conn_));
    setUp();
}

PgLink::~PgLink() {
    qCInfo(lcData).noquote() << QStringLiteral("%1: %2 idas e voltas ao servidor").arg(uri_).arg(roundTrips_);
    watch_.reset();
    if (conn_) {
        abandonStream();
        PQfinish(conn_);
    }
}

// Brackets one wait on the server: the watch begins here and ends in the destructor, so an
// exception or early return cannot leave it running.
PgLink::Waiting::Waiting(const PgLink& link) : watch_(link.watch_.get()) {
    if (watch_) watch_->begin();
}

PgLink::Waiting::~Waiting() {
    if (watch_) watch_->end();
}

void PgLink::setLockWait(int ms) {
    exec(QStringLiteral("SET lock_timeout = %1").arg(ms));
    // Recorded after the server accepted it, so that lockText quotes the limit really in force.
    lockWaitMs_ = ms;
}

// Builds the message for a lock wait that ran out. The table seen by the watch comes before the
// one given by the caller, and if neither is known the server's own text is added, as nothing else
// would say what was blocked.
QString PgLink::lockText(const QString& serverText, const QString& table) const {
    PgLockWatch::Holder holder = watch_ ? watch_->lastSeen() : PgLockWatch::Holder();
    if (holder.table.isEmpty()) holder.table = table;
    const QString who = holder.who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder.who);
    // A limit under a second would otherwise be shown as 0: 500 ms gives 1, 2500 ms gives 2.
    const int seconds = std::max(1, lockWaitMs_ / 1000);
    if (holder.table.isEmpty())
        return QStringLiteral(
                   "Uma tabela do banco de dados %1 está sendo gravada por outro programa%2 há mais "
                   "de %3 segundos; tente de novo quando ele terminar (%4)")
            .arg(uri_, who)
            .arg(seconds)
            .arg(serverText);
    return QStringLiteral(
               "A tabela %1 do banco de dados %2 está sendo gravada por outro programa%3 há mais de "
               "%4 segundos; tente de novo quando ele terminar")
        .arg(holder.table, uri_, who)
        .arg(seconds);
}

// Takes the state as well as the connection because either may be the first to show the loss. An
// empty state, as in failures raised by libpq itself, leaves the decision to PQstatus.
bool PgLink::lost(const QString& state) const {
    // The server ending the session says so (an administrator, a shut-down)
    // before libpq sees the connection closed.
    return PQstatus(conn_) == CONNECTION_BAD || state.startsWith(QLatin1String("08")) ||
           state == QLatin1String("57P01") || state == QLatin1String("57P02");
}

// Accepts a null result. Call it before clearing the result and before reconnecting, since it
// reads the result, the connection's state and transaction_ to choose its words.
QString PgLink::errorText(const pg_result* result) const {
    QString text = trimmed(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    // Failures that libpq raises itself may lack the separate fields, so the whole message is
    // tried next and then the connection's.
    if (text.isEmpty() && result) text = trimmed(PQresultErrorMessage(result));
    if (text.isEmpty()) text = trimmed(PQerrorMessage(conn_));
    const QString detail = trimmed(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr);
    if (!detail.isEmpty()) text += QStringLiteral(" (%1)").arg(detail);
    const QString state = sqlState(result);
    // Tested before the other states, since after a loss it matters most whether a transaction
    // went with it.
    if (lost(state))
        return transaction_
                   ? QStringLiteral(
                         "A conexão com o banco de dados %1 foi perdida; nada do que esta operação "
                         "gravava nele foi guardado (%2)")
                         .arg(uri_, text)
                   : QStringLiteral("A conexão com o banco de dados %1 foi perdida (%2)").arg(uri_, text);
    if (state == QLatin1String("55P03")) return lockText(text);
    // The server's own words stay, in parentheses, after a sentence of ours.
    QString sentence;
    // Exact states stand before their class: 22001 before 22, 23505 before 23, 57014 before 57. A
    // broken foreign key, 23503, therefore falls through to the general sentence about rules,
    // while a duplicate key gets its own.
    if (state == QLatin1String("22001"))
        sentence = QStringLiteral("Um valor é longo demais para a sua coluna no banco de dados %1");
    else if (state == QLatin1String("23505"))
        sentence = QStringLiteral("O banco de dados %1 recusou um registro que já existe");
    else if (state.startsWith(QLatin1String("23")))
        sentence = QStringLiteral("O banco de dados %1 recusou um registro que fere uma de suas regras");
    else if (state == QLatin1String("P0001"))
        sentence = QStringLiteral("O banco de dados %1 recusou a gravação");
    else if (state == QLatin1String("42501"))
        sentence = QStringLiteral("O usuário não tem permissão para isto no banco de dados %1");
    else if (state.startsWith(QLatin1String("22")))
        sentence = QStringLiteral("O banco de dados %1 recusou um valor");
    else if (state == QLatin1String("57014"))
        sentence = QStringLiteral("O banco de dados %1 cancelou a instrução");
    else if (state.startsWith(QLatin1String("57")) || state.startsWith(QLatin1String("08")))
        sentence = QStringLiteral("O banco de dados %1 não está disponível");
    else
        sentence = QStringLiteral("O banco de dados %1 recusou a instrução");
    return QStringLiteral("%1 (%2)").arg(sentence.arg(uri_), text);
}

// Empty when there is no result or when the failure did not come from the server.
QString PgLink::sqlState(const pg_result* result) {
    return result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
}

// Runs SQL without parameters and drops any rows it returns. The text may hold several statements
// separated by semicolons, which go in one round trip.
void PgLink::exec(const QString& sql) {
    // Cleared first, so that a state left by an earlier failure cannot be read as belonging to
    // this call.
    lastState_.clear();
    reconnectIfLost();
    // Waiting rows go first, so this command acts on the tables as the caller believes them to be.
    flush();
    const QByteArray utf8 = sql.toUtf8();
    const Waiting waiting(*this);
    PGresult* r = PQexec(conn_, utf8.constData());
    countRoundTrip();
    // Outside a transaction nothing was done on a connection found dropped
    // (a BEGIN, a SET, a CREATE … IF NOT EXISTS): asked again on a new one.
    if (PQresultStatus(r) == PGRES_FATAL_ERROR && !transaction_ && PQstatus(conn_) == CONNECTION_BAD) {
        PQclear(r);
        reconnectIfLost();
        r = PQexec(conn_, utf8.constData());
        countRoundTrip();
    }
    // libpq reports a null result as PGRES_FATAL_ERROR, so running out of memory also ends in the
    // throw below.
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        PQclear(r);
        return;
    }
    const QString text = errorText(r);
    lastState_ = sqlState(r);
    PQclear(r);
    throw DatabaseError(text);
}

// Returns the whole answer as text, with NULL as a null QString. The parameter count sent is that
// of params, so the list needs one value for each '?' in the SQL. A null QString among them goes
// as an empty text, not as NULL.
QVector<QStringList> PgLink::rows(const QString& sql, const QStringList& params, int columns) {
    // Asked once (the catalogue, at a table's first open): one round trip
    // with its parameters, rather than a statement prepared, run and
    // deallocated for it.
    lastState_.clear();
    reconnectIfLost();
    flush();
    int count = 0;
    const QByteArray text = numberedParameters(sql, &count).toUtf8();
    std::vector<QByteArray> values;
    for (const QString& p : params) values.push_back(p.toUtf8());
    // Points into values, which therefore has to stay unchanged until the last call of ask.
    std::vector<const char*> pointers;
    for (const QByteArray& v : values) pointers.push_back(v.constData());
    // Kept as a lambda so that the second try sends exactly the same request, under a Waiting
    // guard of its own.
    const auto ask = [&] {
        const Waiting waiting(*this);
        PGresult* r = PQexecParams(conn_, text.constData(), int(pointers.size()), nullptr, pointers.data(),
                                   nullptr, nullptr, 0);
        countRoundTrip();
        return r;
    };
    PGresult* r = ask();
    // Nothing was done on a connection found dropped outside a transaction: asked again on a new one.
    if (PQresultStatus(r) == PGRES_FATAL_ERROR && !transaction_ && PQstatus(conn_) == CONNECTION_BAD) {
        PQclear(r);
        reconnectIfLost();
        r = ask();
    }
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const QString why = errorText(r);
        lastState_ = sqlState(r);
        PQclear(r);
        throw DatabaseError(why);
    }
    QVector<QStringList> rows;
    const int n = PQntuples(r);
    for (int i = 0; i < n; ++i) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << (PQgetisnull(r, i, c) ? QString()
                                         : QString::fromUtf8(PQgetvalue(r, i, c), PQgetlength(r, i, c)));
        rows << row;
    }
    PQclear(r);
    return rows;
}

// The first column of the first row. No row and a NULL both come back as a null QString, so a
// caller cannot tell them apart.
QString PgLink::text(const QString& sql, const QStringList& params) {
    const QVector<QStringList> found = rows(sql, params, 1);
    return found.isEmpty() ? QString() : found.first().value(0);
}

// Counts up and does not start again on a new connection. Each preparation gets a fresh name, rp1,
// rp2 and so on, so it cannot clash with one that a destroyed statement left in the session.
QString PgLink::nextStatementName() {
    return QStringLiteral("rp%1").arg(++serial_);
}

// Unlike exec, does not ask again when the connection drops: the server may have committed before
// the answer was lost, and a COMMIT on a new session would prove nothing.
void PgLink::commit() {
    flush();  // failing here, nothing was committed
    const Waiting waiting(*this);
    PGresult* r = PQexec(conn_, "COMMIT");
    countRoundTrip();
    const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
    // A COMMIT sent in a transaction that had already failed is answered as a success, but with
    // the command tag ROLLBACK. Without this comparison the caller would take discarded rows for
    // saved ones.
    const bool undone = done && std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
    const QString text = done ? QString() : errorText(r);
    lastState_ = done ? QString() : sqlState(r);
    PQclear(r);
    if (done && !undone) return;
    if (undone)
        throw DatabaseError(
            QStringLiteral("O banco de dados %1 desfez a transação em vez de confirmá-la: nada foi gravado")
                .arg(uri_));
    // The one failure with an unknown outcome, hence its own message; in the others the server
    // answered that it did not commit.
    if (lost(lastState_))
        throw DatabaseError(
            QStringLiteral("A conexão com o banco de dados %1 foi perdida durante a confirmação: não "
                           "se sabe se o que foi gravado ficou guardado. O histórico (receber-pedidos "
                           "historico) mostra o que foi feito, e executar de novo é seguro: o que já "
                           "foi gravado não é gravado outra vez (%2)")
                .arg(uri_, PQerrorMessage(conn_) ? trimmed(PQerrorMessage(conn_)) : text));
    throw DatabaseError(text);
}

// Prepares at once, so a mistake in the SQL shows up here and not at the first step. The link is
// held by reference and has to outlive the statement.
PgStatement::PgStatement(PgLink& link, const QString& sql) : link_(link), sql_(sql) {
    const QString text = numberedParameters(sql, &params_);
    values_.resize(size_t(params_));
    // Parameters start as NULL, so one that is left unbound is sent as NULL.
    null_.assign(size_t(params_), 1);
    binary_.assign(size_t(params_), 0);
    // A query reads; anything else (a WITH may hold an insert) may change rows.
    static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Decides whether step may repeat the statement after a dropped connection. Anything not
    // recognised counts as a possible write, which at worst costs a retry.
    query_ = select.match(text).hasMatch();
    text_ = text.toUtf8();
    link_.reconnectIfLost();
    prepare();
}

// Also called again by step after a reconnection; the bound values are kept apart from the name
// and survive it.
void PgStatement::prepare() {
    name_ = link_.nextStatementName().toStdString();
    link_.endStream();  // nothing else goes while rows stream into a COPY
    const PgLink::Waiting waiting(link_);
    // No parameter types are given, so the server infers each from its place in the SQL.
    PGresult* r = PQprepare(link_.handle(), name_.c_str(), text_.constData(), params_, nullptr);
    link_.countRoundTrip();
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        const QString why = link_.errorText(r);
        const bool lock = PgLink::sqlState(r) == QLatin1String("55P03");
        PQclear(r);
        // The statement's text helps find a fault of the program, not a lock held by another.
        throw DatabaseError(lock ? why : QStringLiteral("%1: %2").arg(why, sql_));
    }
    PQclear(r);
    // Set on success only, so after a failed preparation on a new session the next step still sees
    // a difference and tries again.
    generation_ = link_.generation();
}

// Frees the name on the server only when this same session still holds it; after a reconnection it
// is already gone. The answer is discarded, because a destructor must not throw.
PgStatement::~PgStatement() {
    if (result_) PQclear(result_);
    if (link_.handle() && !link_.closing() && PQstatus(link_.handle()) == CONNECTION_OK &&
        generation_ == link_.generation()) {
        // Not while a COPY or a failed transaction is pending: the name is simply left to the session.
        if (PQtransactionStatus(link_.handle()) == PQTRANS_IDLE) {
            const std::string sql = "DEALLOCATE " + name_;
            PQclear(PQexec(link_.handle(), sql.c_str()));
            link_.countRoundTrip();
        }
    }
}

// Indexes count from 0, while the message counts from 1 like the $1 of the SQL.
void PgStatement::checkIndex(int index) const {
    if (index < 0 || index >= params_)
        throw DatabaseError(QStringLiteral("Parâmetro %1 fora da instrução").arg(index + 1));
}

void PgStatement::bindNull(int index) {
    checkIndex(index);
    null_[size_t(index)] = 1;
    binary_[size_t(index)] = 0;
}

// The bytes are copied, so the caller's buffer may go once this returns. libpq ignores the length
// of a text parameter and stops at the first zero byte.
void PgStatement::bindUtf8(int index, const char* data, size_t size) {
    checkIndex(index);
    values_[size_t(index)].assign(data, size);
    null_[size_t(index)] = 0;
    binary_[size_t(index)] = 0;
}

// Sent in binary format with its length, so zero bytes pass through and nothing needs escaping.
void PgStatement::bindBinary(int index, const QByteArray& data) {
    checkIndex(index);
    values_[size_t(index)].assign(data.constData(), size_t(data.size()));
    null_[size_t(index)] = 0;
    binary_[size_t(index)] = 1;
}

// The first call runs the statement and later ones just move through the result. A query with two
// rows gives true, true, false; a command without rows gives false at once. Further calls do not
// run it again until reset, whereas after a failure the next call does.
bool PgStatement::step() {
    if (result_) return ++row_ < rows_;
    link_.reconnectIfLost();
    // The prepared name existed in the old session alone, so running it on the new one would fail.
    if (generation_ != link_.generation()) prepare();
    link_.flush();  // whatever this statement does, it sees the rows written before it
    run();
    // A query outside a transaction that met a dropped connection is simply asked again.
    if (PQresultStatus(result_) == PGRES_FATAL_ERROR && query_ && !link_.inTransaction() &&
        PQstatus(link_.handle()) == CONNECTION_BAD) {
        // Repeating is harmless for a read. A write may have taken effect before the connection
        // fell, and inside a transaction the earlier work is lost, so both go on to the error
        // below.
        PQclear(result_);
        result_ = nullptr;
        link_.reconnectIfLost();
        prepare();
        run();
    }
    const ExecStatusType status = PQresultStatus(result_);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const QString text = link_.errorText(result_);
        const QString state = PgLink::sqlState(result_);
        PQclear(result_);
        result_ = nullptr;
        // 40P01 is a deadlock: the server gave up this statement to let the other session go on,
        // so trying again is reasonable advice.
        if (state == QLatin1String("40P01"))
            throw DatabaseError(
                QStringLiteral(
                    "Registro ou tabela bloqueado por outro programa; tente de novo em instantes (%1)")
                    .arg(text));
        throw DatabaseError(text);
    }
    // A command that returns no rows counts as zero, which keeps column from reading a result that
    // has none.
    rows_ = status == PGRES_TUPLES_OK ? PQntuples(result_) : 0;
    row_ = 0;
    return rows_ > 0;
}

// Leaves the outcome in result_ without judging it; step checks the status and clears it on
// failure.
void PgStatement::run() {
    const size_t n = static_cast<size_t>(params_);
    std::vector<const char*> values(n);
    std::vector<int> lengths(n), formats(n);
    for (size_t i = 0; i < n; ++i) {
        // A null pointer is what libpq sends as NULL; the length beside it is then ignored, even
        // if an older value is still stored.
        values[i] = null_[i] ? nullptr : values_[i].c_str();
        lengths[i] = int(values_[i].size());
        formats[i] = binary_[i];
    }
    const PgLink::Waiting waiting(link_);
    // The last 0 asks for results as text, which column and columnInt64 rely on when they parse
    // them.
    result_ = PQexecPrepared(link_.handle(), name_.c_str(), params_, values.data(), lengths.data(),
                             formats.data(), 0);
    link_.countRoundTrip();
}

// Makes the statement ready for another run without preparing it again. The parameters go back to
// NULL, so values that should stay the same have to be bound again.
void PgStatement::reset() {
    if (result_) PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    rows_ = 0;
    std::fill(null_.begin(), null_.end(), 1);
}

// Converts by the type the server reports for the column. NULL, and any call without a current
// row, gives an invalid QVariant.
QVariant PgStatement::column(int index) const {
    if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, index)) return QVariant();
    // Points into result_ and is valid until that is cleared, so each branch returns a converted
    // or copied value.
    const char* text = PQgetvalue(result_, row_, index);
    const int size = PQgetlength(result_, row_, index);
    switch (PQftype(result_, index)) {
        case kBool:
            return qlonglong(text[0] == 't' ? 1 : 0);
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return qlonglong(std::strtoll(text, nullptr, 10));
        case kFloat4:
        case kFloat8:
            return QByteArray::fromRawData(text, size).toDouble();
        case kNumeric: {
            // Whole numbers stay integers, as SQLite gives them.
            const QByteArray n = QByteArray::fromRawData(text, size);
            // 12 stays the integer 12, 12.50 becomes the double 12.5, and NaN is caught by its N.
            // A whole number too large for 64 bits fails toLongLong and also becomes a double,
            // with the loss of digits that brings.
            if (!n.contains('.') && !n.contains('e') && !n.contains('N')) {
                bool ok = false;
                const qlonglong whole = n.toLongLong(&ok);
                if (ok) return whole;
            }
            return n.toDouble();
        }
        case kBytea:
            // The server's hex form: \x4142 becomes the two bytes AB. Other forms are returned as
            // they came.
            if (size >= 2 && text[0] == '\\' && text[1] == 'x')
                return QByteArray::fromHex(QByteArray::fromRawData(text + 2, size - 2));
            return QByteArray(text, size);
        default:
            return QString::fromUtf8(text, size);
    }
}

// Gives 0 for NULL or when there is no current row, so the result alone does not tell these from a
// stored zero. The parse stops at the first character that is not a digit: a numeric 12.50 gives
// 12.
qint64 PgStatement::columnInt64(int index) const {
    if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, index)) return 0;
    const char* text = PQgetvalue(result_, row_, index);
    if (PQftype(result_, index) == kBool) return text[0] == 't' ? 1 : 0;
    return std::strtoll(text, nullptr, 10);
}

// Reads the key from the statement's own result, so the INSERT has to return it as its first
// column and step has to have landed on that row; otherwise this is 0.
qint64 PgStatement::lastInsertRowid() const {
    return columnInt64(0);
}

}  // namespace rp
