#include "data/backend/pglink.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/backend/databases.h"
#include "data/backend/pglockwatch.h"
#include "data/backend/pgpassfile.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"

namespace rp {

namespace {

// Type identifiers of the built-in types (pg_type.oid), fixed by the server.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// The rows in bulk wait up to this many bytes before they are sent.
size_t batchBytes = size_t(4) << 20;
// A table's rows up to this size go as one INSERT with parameters (at most
// the protocol's number of them) rather than through COPY.
constexpr size_t kFewRowsBytes = 32 * 1024;
constexpr size_t kMaxParameters = 65535;
// Rows streamed into an open COPY go a few kilobytes to a message.
constexpr size_t kStreamChunk = 64 * 1024;

size_t fewRowsBytes() {
    // (A tenth of the batch when batches are made small, so that a test's
    // small batches take every way there is.)
    return std::min(kFewRowsBytes, batchBytes / 10);
}

QString trimmed(const char* text) {
    return QString::fromUtf8(text ? text : "").trimmed();
}

// '?' marks become $1, $2, … outside quoted texts and names.
QString numberedParameters(const QString& sql, int* count) {
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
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

void appendCopyValue(std::string& out, const std::string& value, bool binary) {
    if (binary) {
        static const char hex[] = "0123456789abcdef";
        out += "\\\\x";
        for (unsigned char b : value) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        return;
    }
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

struct PgLink::BulkTable {
    std::string copySql;  // COPY into the session table, or straight into the table
    std::string move;     // INSERT … SELECT from it into the real table, in the order added
    std::string create;   // the session table, made on first use in a session
    std::string name;     // the session table's name
    QString label;
    std::string insertOne;  // INSERT INTO the real table (…) VALUES ($1, …), for a few rows
    std::string statement;  // its name, once prepared
    int prepared = -1;      // the generation it was prepared in
    int columns = 0;
    std::string data;  // the rows waiting
    size_t rows = 0;
    int created = -1;  // the generation the session table was made in
    bool released = false;
    // No rule on the table: COPY goes straight into it. Its row triggers and
    // checks fire for COPY as for an insert, and the batches keep the order
    // of the tables as they do through a session table, at half the work.
    bool direct = false;
};

namespace pglocation {

bool isUri(const QString& location) {
    const QString l = location.trimmed();
    return l.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           l.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

void check(const QString& uri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.trimmed().toUtf8().constData(), &error);
    if (!options) {
        const QString why = trimmed(error);
        PQfreemem(error);
        throw DatabaseError(
            QStringLiteral("Endereço de banco de dados PostgreSQL inválido: %1 (%2)").arg(uri, why));
    }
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
    const char* values[] = {
        "10", "1", "30", "10", "6", "90000", dbname.constData(), "UTF8", application.constData(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    countRoundTrip();
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        QString why = conn_ ? trimmed(PQerrorMessage(conn_)) : QStringLiteral("sem memória");
        const QString hint = pgpassfile::missingPasswordHint(conn_);
        if (!hint.isEmpty()) why += QStringLiteral(". ") + hint;
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        throw DatabaseError(
            QStringLiteral("Não foi possível conectar ao banco de dados %1: %2").arg(uri_, why));
    }
    // The server's notices ("already exists, skipping") belong in the support log, not on standard error.
    PQsetNoticeProcessor(
        conn_, [](void*, const char* message) { qCInfo(lcData).noquote() << trimmed(message); }, nullptr);
    setUp();
    // The holder is looked up half-way through the wait, at most a second in.
    watch_ = std::make_unique<PgLockWatch>(uri_, PQbackendPID(conn_),
                                           std::min(1000, DatabaseRegistry::lockWaitSeconds() * 500));
}

void PgLink::setUp() {
    // Dates come back as YYYY-MM-DD and doubles with every digit they need;
    // no statement waits for another session's lock longer than the setting.
    exec(QStringLiteral("SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 3"));
    setLockWait(DatabaseRegistry::lockWaitSeconds() * 1000);
}

void PgLink::reconnectIfLost() {
    if (transaction_ || PQstatus(conn_) != CONNECTION_BAD) return;
    discard();
    PQreset(conn_);
    countRoundTrip();
    if (PQstatus(conn_) != CONNECTION_OK)
        throw DatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados %1: %2")
                                .arg(uri_, trimmed(PQerrorMessage(conn_))));
    ++generation_;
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

PgLink::Waiting::Waiting(const PgLink& link) : watch_(link.watch_.get()) {
    if (watch_) watch_->begin();
}

PgLink::Waiting::~Waiting() {
    if (watch_) watch_->end();
}

void PgLink::setLockWait(int ms) {
    exec(QStringLiteral("SET lock_timeout = %1").arg(ms));
    lockWaitMs_ = ms;
}

QString PgLink::lockText(const QString& serverText, const QString& table) const {
    PgLockWatch::Holder holder = watch_ ? watch_->lastSeen() : PgLockWatch::Holder();
    if (holder.table.isEmpty()) holder.table = table;
    const QString who = holder.who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder.who);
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

bool PgLink::lost(const QString& state) const {
    // The server ending the session says so (an administrator, a shut-down)
    // before libpq sees the connection closed.
    return PQstatus(conn_) == CONNECTION_BAD || state.startsWith(QLatin1String("08")) ||
           state == QLatin1String("57P01") || state == QLatin1String("57P02");
}

QString PgLink::errorText(const pg_result* result) const {
    QString text = trimmed(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    if (text.isEmpty() && result) text = trimmed(PQresultErrorMessage(result));
    if (text.isEmpty()) text = trimmed(PQerrorMessage(conn_));
    const QString detail = trimmed(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr);
    if (!detail.isEmpty()) text += QStringLiteral(" (%1)").arg(detail);
    const QString state = sqlState(result);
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

QString PgLink::sqlState(const pg_result* result) {
    return result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
}

void PgLink::exec(const QString& sql) {
    lastState_.clear();
    reconnectIfLost();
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
    std::vector<const char*> pointers;
    for (const QByteArray& v : values) pointers.push_back(v.constData());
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

QString PgLink::text(const QString& sql, const QStringList& params) {
    const QVector<QStringList> found = rows(sql, params, 1);
    return found.isEmpty() ? QString() : found.first().value(0);
}

QString PgLink::nextStatementName() {
    return QStringLiteral("rp%1").arg(++serial_);
}

PgLink::BulkTable* PgLink::openBulk(const QString& table, const QStringList& columns, const QString& label) {
    return openBulkTable(table, columns, label, copiesDirectly(table));
}

PgLink::BulkTable* PgLink::openBulkTable(const QString& table, const QStringList& columns,
                                         const QString& label, bool direct) {
    auto bulk = std::make_unique<BulkTable>();
    bulk->direct = direct;
    const QString list = columns.join(QStringLiteral(", "));
    if (bulk->direct) {
        bulk->copySql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, list).toStdString();
    } else {
        // A session table of the real table's own column types, so that a value
        // the column refuses is refused by the COPY already, and a serial that
        // keeps the order the rows were added in.
        bulk->name = QStringLiteral("rp_bulk_%1").arg(++serial_).toStdString();
        const QString name = QString::fromStdString(bulk->name);
        bulk->create = QStringLiteral(
                           "CREATE TEMPORARY TABLE IF NOT EXISTS %1 AS SELECT 0::bigint AS rp_ordem, %2 "
                           "FROM %3 WITH NO DATA")
                           .arg(name, list, table)
                           .toStdString();
        bulk->copySql = QStringLiteral("COPY %1 (rp_ordem, %2) FROM STDIN").arg(name, list).toStdString();
        bulk->move = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rp_ordem")
                         .arg(table, list, name)
                         .toStdString();
    }
    QStringList marks;
    for (int i = 1; i <= int(columns.size()); ++i) marks << QStringLiteral("$%1").arg(i);
    bulk->insertOne = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, list, marks.join(QStringLiteral(", ")))
                          .toStdString();
    bulk->statement = QStringLiteral("rp_bulk_%1_linha").arg(++serial_).toStdString();
    bulk->columns = int(columns.size());
    bulk->label = label.isEmpty() ? table : label;
    bulk_.push_back(std::move(bulk));
    return bulk_.back().get();
}

PgLink::BulkTable* PgLink::openBulkUpdate(const QString& table, const QStringList& columns,
                                          const QString& key, const QString& label) {
    // The session table, the COPY and the one-row statement as for inserts,
    // with the key as the last column; only the statements that reach the
    // real table are updates. An update always goes through the session
    // table, whatever the table's rules.
    BulkTable* bulk = openBulkTable(table, columns + QStringList{key}, label, false);
    const QString name = QString::fromStdString(bulk->name);
    QStringList assigned, marks;
    for (int i = 0; i < int(columns.size()); ++i) {
        assigned << QStringLiteral("%1 = s.%1").arg(columns[i]);
        marks << QStringLiteral("%1 = $%2").arg(columns[i]).arg(i + 1);
    }
    // The last row added for a key wins, as the one-row updates in their order would leave it.
    bulk->move = QStringLiteral(
                     "UPDATE %1 AS t SET %2 FROM (SELECT DISTINCT ON (%3) * FROM %4 ORDER BY %3, rp_ordem "
                     "DESC) AS s WHERE t.%3 = s.%3")
                     .arg(table, assigned.join(QStringLiteral(", ")), key, name)
                     .toStdString();
    bulk->insertOne = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = $%4")
                          .arg(table, marks.join(QStringLiteral(", ")), key)
                          .arg(columns.size() + 1)
                          .toStdString();
    return bulk;
}

bool PgLink::copiesDirectly(const QString& table) {
    // COPY skips rules: a table with a rule on insert (or anything but a
    // plain or partitioned table, such as a view) is written through a
    // session table and an INSERT, so that the rule fires. Asked once a
    // writer, in one round trip; a name the server does not know goes the
    // session table's way, whose error names it.
    reconnectIfLost();
    endStream();
    const QByteArray name = table.toUtf8();
    const char* params[] = {name.constData()};
    const Waiting waiting(*this);
    PGresult* r = PQexecParams(conn_,
                               "SELECT c.relkind IN ('r', 'p') AND NOT EXISTS (SELECT 1 FROM pg_rewrite AS w "
                               "WHERE w.ev_class = c.oid AND w.ev_type = '3') FROM pg_class AS c "
                               "WHERE c.oid = to_regclass($1)",
                               1, nullptr, params, nullptr, nullptr, 0);
    countRoundTrip();
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const bool direct = ok && PQntuples(r) == 1 && std::strcmp(PQgetvalue(r, 0, 0), "t") == 0;
    const QString text = ok ? QString() : errorText(r);
    if (!ok) lastState_ = sqlState(r);
    PQclear(r);
    if (!ok) throw DatabaseError(text);
    return direct;
}

void PgLink::releaseBulk(BulkTable* table) {
    table->released = true;
    if (table->data.empty() && table != streaming_)
        bulk_.erase(std::remove_if(bulk_.begin(), bulk_.end(),
                                   [table](const std::unique_ptr<BulkTable>& b) { return b.get() == table; }),
                    bulk_.end());
}

void PgLink::addBulkRow(BulkTable* table, const std::vector<std::string>& values,
                        const std::vector<char>& null, const std::vector<char>& binary) {
    std::string& out = table->data;
    const size_t before = out.size();
    if (!table->direct) out += std::to_string(++rowSerial_) + '\t';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += '\t';
        if (null[i])
            out += "\\N";
        else
            appendCopyValue(out, values[i], binary[i]);
    }
    out += '\n';
    ++table->rows;
    if (table == streaming_) {
        if (out.size() >= kStreamChunk) putStream(*table);
        return;
    }
    waiting_ += out.size() - before;
    // Outside a transaction nothing may wait: a connection lost meanwhile
    // would drop the rows unseen.
    if (waiting_ >= batchBytes || !transaction_) {
        flush();
        return;
    }
    const auto at = std::find_if(bulk_.begin(), bulk_.end(),
                                 [table](const std::unique_ptr<BulkTable>& b) { return b.get() == table; });
    if (streaming_) {
        // A row of a table opened before the one streaming must not reach the
        // server after the streamed rows added later: the stream ends here, and
        // that table's next rows wait behind this one.
        const bool earlier = std::any_of(
            bulk_.begin(), at, [this](const std::unique_ptr<BulkTable>& b) { return b.get() == streaming_; });
        if (!earlier) endStream();
        return;
    }
    // Enough rows for a COPY, and none waiting in a table opened before this
    // one (those must reach the server first): the COPY opens now and takes
    // this table's rows as they come.
    if (out.size() > fewRowsBytes() &&
        std::all_of(bulk_.begin(), at, [](const std::unique_ptr<BulkTable>& b) { return b->data.empty(); }))
        startStream(*table);
}

void PgLink::startStream(BulkTable& table) {
    waiting_ -= std::min(waiting_, table.data.size());
    if (!table.direct && table.created != generation_) {
        run(table.create, {table.label});
        table.created = generation_;
    }
    const Waiting waiting(*this);
    PGresult* r = PQexec(conn_, table.copySql.c_str());
    countRoundTrip();
    if (PQresultStatus(r) != PGRES_COPY_IN) {
        const QString text = errorText(r);
        lastState_ = sqlState(r);
        PQclear(r);
        table.data.clear();
        table.rows = 0;
        throw DatabaseError(QStringLiteral("%1: %2").arg(table.label, text));
    }
    PQclear(r);
    streaming_ = &table;
    putStream(table);
}

void PgLink::putStream(BulkTable& table) {
    const bool sent = PQputCopyData(conn_, table.data.data(), int(table.data.size())) == 1;
    table.data.clear();
    table.rows = 0;
    // The server stopped the COPY (a row it refused, a lock wait that timed
    // out in a trigger) or the connection is gone: its result says which.
    if (!sent) endStream();
}

void PgLink::endStream() {
    BulkTable* table = streaming_;
    if (!table) return;
    streaming_ = nullptr;
    const Waiting waiting(*this);
    bool sent = PQstatus(conn_) == CONNECTION_OK;
    if (sent && !table->data.empty())
        sent = PQputCopyData(conn_, table->data.data(), int(table->data.size())) == 1;
    table->data.clear();
    table->rows = 0;
    sent = sent && PQputCopyEnd(conn_, nullptr) == 1;
    countRoundTrip();
    QString failure;
    QString state;
    while (PGresult* r = PQgetResult(conn_)) {
        const ExecStatusType status = PQresultStatus(r);
        if (failure.isEmpty() && status != PGRES_COMMAND_OK) {
            failure = errorText(r);
            state = sqlState(r);
        }
        PQclear(r);
        if (status == PGRES_COPY_IN) break;  // libpq could not end it: the connection is unusable
    }
    if (failure.isEmpty() && !sent) failure = errorText(nullptr);
    const QString label = table->label;
    const std::string move = table->direct ? std::string() : table->move + "; TRUNCATE " + table->name;
    if (table->released)
        bulk_.erase(std::remove_if(bulk_.begin(), bulk_.end(),
                                   [table](const std::unique_ptr<BulkTable>& b) { return b.get() == table; }),
                    bulk_.end());
    if (!failure.isEmpty()) {
        lastState_ = state;
        throw DatabaseError(QStringLiteral("%1: %2").arg(label, failure));
    }
    if (!move.empty()) run(move, {label, label});
}

void PgLink::abandonStream() {
    if (!streaming_) return;
    streaming_ = nullptr;
    // The COPY ends refused, so that none of its rows is stored; the
    // transaction it belongs to is being undone anyway.
    if (PQputCopyEnd(conn_, "abandoned") == 1) {
        countRoundTrip();
        while (PGresult* r = PQgetResult(conn_)) {
            const bool stuck = PQresultStatus(r) == PGRES_COPY_IN;
            PQclear(r);
            if (stuck) break;
        }
    }
}

void PgLink::commit() {
    flush();  // failing here, nothing was committed
    const Waiting waiting(*this);
    PGresult* r = PQexec(conn_, "COMMIT");
    countRoundTrip();
    const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
    const bool undone = done && std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
    const QString text = done ? QString() : errorText(r);
    lastState_ = done ? QString() : sqlState(r);
    PQclear(r);
    if (done && !undone) return;
    if (undone)
        throw DatabaseError(
            QStringLiteral("O banco de dados %1 desfez a transação em vez de confirmá-la: nada foi gravado")
                .arg(uri_));
    if (lost(lastState_))
        throw DatabaseError(
            QStringLiteral("A conexão com o banco de dados %1 foi perdida durante a confirmação: não "
                           "se sabe se o que foi gravado ficou guardado. O histórico (receber-pedidos "
                           "historico) mostra o que foi feito, e executar de novo é seguro: o que já "
                           "foi gravado não é gravado outra vez (%2)")
                .arg(uri_, PQerrorMessage(conn_) ? trimmed(PQerrorMessage(conn_)) : text));
    throw DatabaseError(text);
}

void PgLink::setBatchBytes(size_t bytes) {
    batchBytes = bytes;
}

void PgLink::discard() {
    abandonStream();
    for (const std::unique_ptr<BulkTable>& b : bulk_) {
        b->data.clear();
        b->rows = 0;
        // Made in the transaction undone, the session table is gone with it.
        b->created = -1;
    }
    bulk_.erase(std::remove_if(bulk_.begin(), bulk_.end(),
                               [](const std::unique_ptr<BulkTable>& b) { return b->released; }),
                bulk_.end());
    waiting_ = 0;
}

void PgLink::run(const std::string& sql, const QStringList& labels) {
    // Sent as one message; each statement's result says which one failed.
    const Waiting waiting(*this);
    countRoundTrip();
    if (PQsendQuery(conn_, sql.c_str()) != 1) {
        const QString text = errorText(nullptr);
        throw DatabaseError(labels.isEmpty() ? text : QStringLiteral("%1: %2").arg(labels.first(), text));
    }
    QString failure;
    QString state;
    int index = 0;
    while (PGresult* r = PQgetResult(conn_)) {
        const ExecStatusType status = PQresultStatus(r);
        if (failure.isEmpty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            failure = errorText(r);
            state = sqlState(r);
            if (index < labels.size()) failure = QStringLiteral("%1: %2").arg(labels[index], failure);
        }
        PQclear(r);
        ++index;
    }
    if (!failure.isEmpty()) {
        lastState_ = state;
        throw DatabaseError(failure);
    }
}

void PgLink::copyIn(const BulkTable& table, const std::string& data) {
    const Waiting waiting(*this);
    PGresult* r = PQexec(conn_, table.copySql.c_str());
    // The COPY's start, then its data with its end and the server's answer.
    countRoundTrip(2);
    if (PQresultStatus(r) != PGRES_COPY_IN) {
        const QString text = errorText(r);
        lastState_ = sqlState(r);
        PQclear(r);
        throw DatabaseError(QStringLiteral("%1: %2").arg(table.label, text));
    }
    PQclear(r);
    const bool sent =
        PQputCopyData(conn_, data.data(), int(data.size())) == 1 && PQputCopyEnd(conn_, nullptr) == 1;
    r = PQgetResult(conn_);
    const bool ok = sent && PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString text = ok ? QString() : errorText(r);
    if (!ok) lastState_ = sqlState(r);
    PQclear(r);
    while ((r = PQgetResult(conn_))) PQclear(r);
    if (!ok) throw DatabaseError(QStringLiteral("%1: %2").arg(table.label, text));
}

struct PgLink::Insert {
    BulkTable* table = nullptr;
    std::vector<std::string> values;  // the rows' values, one row after another
    std::vector<char> null;
};

PgLink::Insert PgLink::insertOf(BulkTable& table, const std::string& data, size_t rows) {
    // The rows' COPY text read back into one text parameter per value: what
    // COPY would have made of it is what the column's input reads.
    Insert insert;
    insert.table = &table;
    std::vector<std::string>& values = insert.values;
    std::vector<char>& null = insert.null;
    values.reserve(rows * size_t(table.columns));
    size_t i = 0;
    while (i < data.size()) {
        // rp_ordem first, when there is one: the rows are already in their order.
        if (!table.direct) {
            while (data[i] != '\t') ++i;
            ++i;
        }
        for (int c = 0; c < table.columns; ++c) {
            std::string v;
            bool isNull = false;
            if (data.compare(i, 2, "\\N") == 0 && (data[i + 2] == '\t' || data[i + 2] == '\n')) {
                isNull = true;
                i += 2;
            } else {
                for (; data[i] != '\t' && data[i] != '\n'; ++i) {
                    if (data[i] != '\\') {
                        v += data[i];
                        continue;
                    }
                    switch (data[++i]) {
                        case 't':
                            v += '\t';
                            break;
                        case 'n':
                            v += '\n';
                            break;
                        case 'r':
                            v += '\r';
                            break;
                        default:
                            v += data[i];
                    }
                }
            }
            ++i;  // the tab or the end of the row
            values.push_back(std::move(v));
            null.push_back(isNull);
        }
    }
    return insert;
}

void PgLink::sendInserts(const std::vector<Insert>& inserts) {
    if (inserts.empty()) return;
    // One round trip for all of them: each table's one-row insert, prepared
    // once a session, run for every row in one pipeline. The first failure
    // ends the rest, and its result says which table it was.
    const Waiting waiting(*this);
    if (PQenterPipelineMode(conn_) != 1) throw DatabaseError(errorText(nullptr));
    struct Sent {
        BulkTable* table;
        bool prepare;
    };
    std::vector<Sent> sent;
    QString failure;
    QString state;
    bool unsent = false;
    for (const Insert& insert : inserts) {
        if (unsent) break;
        BulkTable& table = *insert.table;
        if (table.prepared != generation_) {
            if (PQsendPrepare(conn_, table.statement.c_str(), table.insertOne.c_str(), table.columns,
                              nullptr) != 1) {
                unsent = true;
                break;
            }
            sent.push_back({&table, true});
        }
        std::vector<const char*> params(insert.values.size());
        for (size_t k = 0; k < params.size(); ++k)
            params[k] = insert.null[k] ? nullptr : insert.values[k].c_str();
        for (size_t row = 0; row < params.size(); row += size_t(table.columns)) {
            if (PQsendQueryPrepared(conn_, table.statement.c_str(), table.columns, params.data() + row,
                                    nullptr, nullptr, 0) != 1) {
                unsent = true;
                break;
            }
            sent.push_back({&table, false});
        }
    }
    PQpipelineSync(conn_);
    countRoundTrip();
    for (const Sent& s : sent) {
        while (PGresult* r = PQgetResult(conn_)) {
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_COMMAND_OK) {
                if (s.prepare) s.table->prepared = generation_;
            } else if (status != PGRES_PIPELINE_ABORTED && failure.isEmpty()) {
                failure = QStringLiteral("%1: %2").arg(s.table->label, errorText(r));
                state = sqlState(r);
            }
            PQclear(r);
        }
    }
    // The sync's own result, then the pipeline ends.
    while (PGresult* r = PQgetResult(conn_)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(conn_);
    if (failure.isEmpty() && unsent) failure = errorText(nullptr);
    if (!failure.isEmpty()) {
        lastState_ = state;
        throw DatabaseError(failure);
    }
}

void PgLink::flush() {
    endStream();
    if (waiting_ == 0) return;
    waiting_ = 0;
    struct Part {
        BulkTable* table;
        std::string data;
        size_t rows;
    };
    std::vector<Part> batch;
    for (const std::unique_ptr<BulkTable>& b : bulk_) {
        if (b->data.empty()) continue;
        batch.push_back(Part{b.get(), std::string(), b->rows});
        batch.back().data.swap(b->data);
        b->rows = 0;
    }
    // The tables of writers already gone leave the list, once their rows are sent.
    std::vector<std::unique_ptr<BulkTable>> gone;
    for (std::unique_ptr<BulkTable>& b : bulk_)
        if (b->released) gone.push_back(std::move(b));
    bulk_.erase(std::remove(bulk_.begin(), bulk_.end(), nullptr), bulk_.end());
    // Outside a transaction the batch is one of its own: all of it or none,
    // and no row left behind in a session table.
    const bool own = !transaction_;
    if (own) run("BEGIN");
    try {
        // The real tables in the order they were opened: what a trigger on
        // one of them reads of another was sent before it.
        // The few rows a look-up between two orders sends go as one INSERT
        // per table, all in one round trip: a COPY and its session table
        // cost more than they save there.
        std::vector<Insert> few;
        for (const Part& part : batch) {
            BulkTable& table = *part.table;
            if (part.data.size() <= fewRowsBytes() && part.rows * size_t(table.columns) <= kMaxParameters) {
                few.push_back(insertOf(table, part.data, part.rows));
                continue;
            }
            sendInserts(few);
            few.clear();
            if (table.direct) {
                copyIn(table, part.data);
                continue;
            }
            if (table.created != generation_) {
                run(table.create, {table.label});
                table.created = generation_;
            }
            copyIn(table, part.data);
            // Emptied in the same message. A DELETE would leave its rows
            // behind, dead, until the transaction ends, and every later batch
            // of the run would read past all of them again; a TRUNCATE of a
            // session table the transaction already emptied once is done in place.
            run(table.move + "; TRUNCATE " + table.name, {table.label, table.label});
        }
        sendInserts(few);
        if (own) run("COMMIT");
    } catch (...) {
        if (own) {
            PQclear(PQexec(conn_, "ROLLBACK"));
            countRoundTrip();
        }
        // A session table made in what is now undone (this batch, or a
        // savepoint the caller goes back to) is gone; made again if need be.
        for (const Part& part : batch) part.table->created = -1;
        throw;
    }
}

PgStatement::PgStatement(PgLink& link, const QString& sql) : link_(link), sql_(sql) {
    const QString text = numberedParameters(sql, &params_);
    values_.resize(size_t(params_));
    null_.assign(size_t(params_), 1);
    binary_.assign(size_t(params_), 0);
    // A query reads; anything else (a WITH may hold an insert) may change rows.
    static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    query_ = select.match(text).hasMatch();
    text_ = text.toUtf8();
    link_.reconnectIfLost();
    prepare();
}

void PgStatement::prepare() {
    name_ = link_.nextStatementName().toStdString();
    link_.endStream();  // nothing else goes while rows stream into a COPY
    const PgLink::Waiting waiting(link_);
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
    generation_ = link_.generation();
}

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

void PgStatement::checkIndex(int index) const {
    if (index < 0 || index >= params_)
        throw DatabaseError(QStringLiteral("Parâmetro %1 fora da instrução").arg(index + 1));
}

void PgStatement::bindNull(int index) {
    checkIndex(index);
    null_[size_t(index)] = 1;
    binary_[size_t(index)] = 0;
}

void PgStatement::bindUtf8(int index, const char* data, size_t size) {
    checkIndex(index);
    values_[size_t(index)].assign(data, size);
    null_[size_t(index)] = 0;
    binary_[size_t(index)] = 0;
}

void PgStatement::bindBinary(int index, const QByteArray& data) {
    checkIndex(index);
    values_[size_t(index)].assign(data.constData(), size_t(data.size()));
    null_[size_t(index)] = 0;
    binary_[size_t(index)] = 1;
}

bool PgStatement::step() {
    if (result_) return ++row_ < rows_;
    link_.reconnectIfLost();
    if (generation_ != link_.generation()) prepare();
    link_.flush();  // whatever this statement does, it sees the rows written before it
    run();
    // A query outside a transaction that met a dropped connection is simply asked again.
    if (PQresultStatus(result_) == PGRES_FATAL_ERROR && query_ && !link_.inTransaction() &&
        PQstatus(link_.handle()) == CONNECTION_BAD) {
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
        if (state == QLatin1String("40P01"))
            throw DatabaseError(
                QStringLiteral(
                    "Registro ou tabela bloqueado por outro programa; tente de novo em instantes (%1)")
                    .arg(text));
        throw DatabaseError(text);
    }
    rows_ = status == PGRES_TUPLES_OK ? PQntuples(result_) : 0;
    row_ = 0;
    return rows_ > 0;
}

void PgStatement::run() {
    const size_t n = static_cast<size_t>(params_);
    std::vector<const char*> values(n);
    std::vector<int> lengths(n), formats(n);
    for (size_t i = 0; i < n; ++i) {
        values[i] = null_[i] ? nullptr : values_[i].c_str();
        lengths[i] = int(values_[i].size());
        formats[i] = binary_[i];
    }
    const PgLink::Waiting waiting(link_);
    result_ = PQexecPrepared(link_.handle(), name_.c_str(), params_, values.data(), lengths.data(),
                             formats.data(), 0);
    link_.countRoundTrip();
}

void PgStatement::reset() {
    if (result_) PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    rows_ = 0;
    std::fill(null_.begin(), null_.end(), 1);
}

QVariant PgStatement::column(int index) const {
    if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, index)) return QVariant();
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
            if (!n.contains('.') && !n.contains('e') && !n.contains('N')) {
                bool ok = false;
                const qlonglong whole = n.toLongLong(&ok);
                if (ok) return whole;
            }
            return n.toDouble();
        }
        case kBytea:
            if (size >= 2 && text[0] == '\\' && text[1] == 'x')
                return QByteArray::fromHex(QByteArray::fromRawData(text + 2, size - 2));
            return QByteArray(text, size);
        default:
            return QString::fromUtf8(text, size);
    }
}

qint64 PgStatement::columnInt64(int index) const {
    if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, index)) return 0;
    const char* text = PQgetvalue(result_, row_, index);
    if (PQftype(result_, index) == kBool) return text[0] == 't' ? 1 : 0;
    return std::strtoll(text, nullptr, 10);
}

qint64 PgStatement::lastInsertRowid() const {
    return columnInt64(0);
}

}  // namespace rp
