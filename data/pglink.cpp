/*
 * Carries SQL to a PostgreSQL server through libpq and turns the replies into Qt values. A
 * statement numbers its '?' marks, is prepared under a name its link hands out, and then runs at
 * once or, for a plain insert while the link defers writes, leaves its row in the link's COPY
 * buffers. The buffers are sent before a statement that might touch those rows, or once they grow
 * large. A reconnection raises the link's generation, which makes the statements prepare
 * themselves again. Failures reported by the server are thrown as DatabaseError.
 */
#include "data/pglink.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <cstdlib>
#include <cstring>

#include "data/errors.h"
#include "data/logcategories.h"
#include "data/pgpassfile.h"

namespace rp {

namespace {

// Type identifiers of the built-in types (pg_type.oid), fixed by the server.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// The rows of a COPY wait up to this many bytes before they are sent.
constexpr size_t kCopyBatch = size_t(4) << 20;

// libpq ends its messages with a newline and gives null for a missing field; a null becomes an
// empty text here.
QString trimmed(const char* text) {
    return QString::fromUtf8(text ? text : "").trimmed();
}

// '?' marks become $1, $2, … outside quoted texts and names.
QString numberedParameters(const QString& sql, int* count) {
    // For example, A = ? AND B = '?' becomes A = $1 AND B = '?' with a count of 1. A doubled quote
    // inside a quoted text closes it and opens it again at once, so it needs no case of its own.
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
        // This writes two backslashes and an x: COPY reads the pair as one backslash, and the
        // column receives PostgreSQL's hex form. The byte 0x1F follows as "1f".
        out += "\\\\x";
        for (unsigned char b : value) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        return;
    }
    // In COPY's text format a tab ends a column, a newline ends a row and a backslash starts an
    // escape, so these characters inside a value must be escaped or the row would be split
    // wrongly.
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

namespace pglocation {

bool isUri(const QString& location) {
    const QString l = location.trimmed();
    return l.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           l.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

void check(const QString& uri) {
    char* error = nullptr;
    // This parses without connecting. On failure the message belongs to libpq, so it is copied
    // before it is freed.
    PQconninfoOption* options = PQconninfoParse(uri.trimmed().toUtf8().constData(), &error);
    if (!options) {
        const QString why = trimmed(error);
        PQfreemem(error);
        throw DatabaseError(
            QStringLiteral("Endereço de banco de dados PostgreSQL inválido: %1 (%2)").arg(uri, why));
    }
    bool password = false;
    // The list ends at the entry with a null keyword. A password that is present but empty counts
    // as none.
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
    // The URI may set its own time-out; the encoding and the name are ours.
    const char* keywords[] = {"connect_timeout", "dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {"10", dbname.constData(), "UTF8", "receber-pedidos", nullptr};
    // The final 1 makes libpq expand dbname as a connection string. Its settings override the
    // keywords listed before it and yield to those listed after it, so the order of the two arrays
    // matters and they must stay aligned.
    conn_ = PQconnectdbParams(keywords, values, 1);
    countRoundTrip();
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        QString why = conn_ ? trimmed(PQerrorMessage(conn_)) : QStringLiteral("sem memória");
        const QString hint = pgpassfile::missingPasswordHint(conn_);
        if (!hint.isEmpty()) why += QStringLiteral(". ") + hint;
        // The destructor does not run for a constructor that throws, so the connection is closed
        // here, after its error text has been read.
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        throw DatabaseError(
            QStringLiteral("Não foi possível conectar ao banco de dados %1: %2").arg(uri_, why));
    }
    // The server's notices ("already exists, skipping") belong in the support log, not on standard error.
    PQsetNoticeProcessor(
        conn_, [](void*, const char* message) { qCInfo(lcData).noquote() << trimmed(message); }, nullptr);
    setUp();
}

void PgLink::setUp() {
    // Dates come back as YYYY-MM-DD and doubles with every digit they need.
    exec(QStringLiteral("SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 3"));
}

void PgLink::reconnectIfLost() {
    // Inside a transaction the loss must show as an error: a new session would lack the work done
    // so far, and the statements that follow would be stored without it.
    if (transaction_ || PQstatus(conn_) != CONNECTION_BAD) return;
    copies_.clear();
    PQreset(conn_);
    countRoundTrip();
    if (PQstatus(conn_) != CONNECTION_OK)
        throw DatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados %1: %2")
                                .arg(uri_, trimmed(PQerrorMessage(conn_))));
    // The new session knows none of the prepared names; the higher number is how a statement finds
    // out. setUp then repeats the session settings, which were lost as well.
    ++generation_;
    setUp();
}

PgLink::~PgLink() {
    qCInfo(lcData).noquote() << QStringLiteral("%1: %2 idas e voltas ao servidor").arg(uri_).arg(roundTrips_);
    if (conn_) PQfinish(conn_);
}

QString PgLink::errorText(const pg_result* result) const {
    // With no result at all, the connection's own message is the one left to show.
    if (!result) return trimmed(PQerrorMessage(conn_));
    QString text = trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    if (text.isEmpty()) text = trimmed(PQresultErrorMessage(result));
    if (text.isEmpty()) text = trimmed(PQerrorMessage(conn_));
    const QString detail = trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
    if (!detail.isEmpty()) text += QStringLiteral(" (%1)").arg(detail);
    if (PQstatus(conn_) == CONNECTION_BAD)
        return QStringLiteral("A conexão com o banco de dados %1 foi perdida: %2").arg(uri_, text);
    return text;
}

QString PgLink::sqlState(const pg_result* result) {
    return result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
}

void PgLink::exec(const QString& sql) {
    // Cleared first, so that the state describes this call alone. It stays empty when the failure
    // comes from reconnecting or from sending the waiting rows.
    lastState_.clear();
    reconnectIfLost();
    // Waiting rows go first, so that a COMMIT run through here includes them.
    flush();
    const QByteArray utf8 = sql.toUtf8();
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
    // The text and the state are read before PQclear frees the result that holds them.
    const QString text = errorText(r);
    lastState_ = sqlState(r);
    PQclear(r);
    throw DatabaseError(text);
}

QVector<QStringList> PgLink::rows(const QString& sql, const QStringList& params, int columns) {
    PgStatement s(*this, sql);
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params[i].toUtf8();
        s.bindUtf8(i, v.constData(), size_t(v.size()));
    }
    QVector<QStringList> rows;
    // The first step() runs the query and already stands on its first row, so its answer decides
    // whether the loop starts. A NULL column becomes an empty text.
    for (bool more = s.step(); more; more = s.step()) {
        QStringList row;
        for (int c = 0; c < columns; ++c) row << s.column(c).toString();
        rows << row;
    }
    return rows;
}

QString PgLink::text(const QString& sql, const QStringList& params) {
    const QVector<QStringList> found = rows(sql, params, 1);
    return found.isEmpty() ? QString() : found.first().value(0);
}

QString PgLink::nextStatementName() {
    // The number only grows, so a statement prepared again gets a fresh name: rp1, rp2 and so on.
    return QStringLiteral("rp%1").arg(++serial_);
}

std::string& PgLink::copyBuffer(const std::string& copySql, const QString& table, const QString& name) {
    // Buffers are told apart by the whole COPY text, so another column list for the same table
    // gets its own. The reference returned holds until a buffer is added or the buffers are
    // flushed or discarded.
    for (Copy& c : copies_)
        if (c.sql == copySql) return c.data;
    copies_.push_back(Copy{copySql, table, name, {}});
    return copies_.back().data;
}

void PgLink::flushBefore(const QString& sql, bool query) {
    if (copies_.empty()) return;
    if (query) {
        // Any mention of a waiting table, in any case, quoted or not, sends
        // everything: a name found where it is not a table only costs a flush.
        const QString text = QString(sql).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        bool named = false;
        for (const Copy& c : copies_)
            if (!c.data.empty() && text.contains(c.name, Qt::CaseInsensitive)) named = true;
        if (!named) return;
    }
    flush();
}

void PgLink::afterRow() {
    // The limit applies to all tables together: 3 MiB waiting for one and 1 MiB for another reach
    // the 4 MiB and send both.
    size_t total = 0;
    for (const Copy& c : copies_) total += c.data.size();
    if (total >= kCopyBatch) flush();
}

void PgLink::discard() {
    copies_.clear();
}

void PgLink::flush() {
    if (copies_.empty()) return;
    std::vector<Copy> copies;
    // The rows leave the link before they are sent, so a failure does not leave them to be sent
    // twice. The tables after the failed one are not sent either; in a transaction, the server
    // then refuses further work until a rollback.
    copies.swap(copies_);
    for (const Copy& c : copies) {
        if (c.data.empty()) continue;
        PGresult* r = PQexec(conn_, c.sql.c_str());
        // The COPY's start, then its data with its end and the server's answer.
        countRoundTrip(2);
        if (PQresultStatus(r) != PGRES_COPY_IN) {
            const QString text = errorText(r);
            PQclear(r);
            throw DatabaseError(QStringLiteral("%1: %2").arg(c.table, text));
        }
        PQclear(r);
        const bool sent =
            PQputCopyData(conn_, c.data.data(), int(c.data.size())) == 1 && PQputCopyEnd(conn_, nullptr) == 1;
        // The server's verdict on the rows arrives only after the end of the data. libpq then
        // needs the results read until null before it accepts another command, which the loop
        // below does.
        r = PQgetResult(conn_);
        const bool ok = sent && PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString text = ok ? QString() : errorText(r);
        PQclear(r);
        while ((r = PQgetResult(conn_))) PQclear(r);
        if (!ok) throw DatabaseError(QStringLiteral("%1: %2").arg(c.table, text));
    }
}

PgStatement::PgStatement(PgLink& link, const QString& sql) : link_(link), sql_(sql) {
    const QString text = numberedParameters(sql, &params_);
    values_.resize(size_t(params_));
    // Parameters start as null, so one that is not bound is sent as NULL.
    null_.assign(size_t(params_), 1);
    binary_.assign(size_t(params_), 0);
    // A plain insert of parameters only can go as a COPY row.
    static const QRegularExpression plainInsert(
        QStringLiteral(R"(^INSERT INTO ("(?:[^"]|"")+"|\w+) \(([^)]*)\) VALUES \(\$1(?:, \$\d+)*\)$)"));
    const QRegularExpressionMatch m = plainInsert.match(text);
    // One parameter per column is required: (A, B) has one comma, so two parameters must be
    // present. INSERT INTO T (A, B) VALUES (?, ?) gives COPY T (A, B) FROM STDIN. A constant among
    // the values or a RETURNING fails the pattern, and the statement runs directly.
    if (m.hasMatch() && m.captured(2).count(QLatin1Char(',')) + 1 == params_) {
        copySql_ = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(m.captured(1), m.captured(2)).toStdString();
        copyTable_ = m.captured(1);
        if (copyTable_.startsWith(QLatin1Char('"')))
            copyTable_ = copyTable_.mid(1, copyTable_.size() - 2)
                             .replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    // A query reads; anything else (a WITH may hold an insert) may change rows.
    static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    query_ = select.match(text).hasMatch();
    static const QRegularExpression table(QStringLiteral(R"((?:INTO|FROM|UPDATE) ("(?:[^"]|"")+"|\w+))"));
    const QRegularExpressionMatch t = table.match(text);
    table_ = t.hasMatch() ? t.captured(1).remove(QLatin1Char('"')) : QString();
    text_ = text.toUtf8();
    link_.reconnectIfLost();
    prepare();
}

void PgStatement::prepare() {
    name_ = link_.nextStatementName().toStdString();
    // No parameter types are given, so the server infers them from the SQL.
    PGresult* r = PQprepare(link_.handle(), name_.c_str(), text_.constData(), params_, nullptr);
    link_.countRoundTrip();
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        const QString why = link_.errorText(r);
        PQclear(r);
        throw DatabaseError(QStringLiteral("%1: %2").arg(why, sql_));
    }
    PQclear(r);
    // Noted only after success, so that a failed preparation after a reconnection is tried again
    // at the next step.
    generation_ = link_.generation();
}

PgStatement::~PgStatement() {
    if (result_) PQclear(result_);
    // A name prepared in an earlier session does not exist in this one, so there is nothing to
    // release after a reconnection.
    if (link_.handle() && PQstatus(link_.handle()) == CONNECTION_OK && generation_ == link_.generation()) {
        // Not while a COPY or a failed transaction is pending: the name is simply left to the session.
        if (PQtransactionStatus(link_.handle()) == PQTRANS_IDLE) {
            const std::string sql = "DEALLOCATE " + name_;
            PQclear(PQexec(link_.handle(), sql.c_str()));
            link_.countRoundTrip();
        }
    }
}

void PgStatement::checkIndex(int index) const {
    // Indexes count from 0 but the message counts from 1: index 2 is reported as parameter 3.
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
    // The bytes are copied, so the caller's buffer need not outlive this call.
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
    // Once run, a step only moves to the next row. With two rows the calls give true, true, false;
    // new values take effect only after reset().
    if (result_) return ++row_ < rows_;
    link_.reconnectIfLost();
    // This must come after the reconnection, which is what changes the generation.
    if (generation_ != link_.generation()) prepare();
    link_.flushBefore(sql_, query_);
    run();
    // A query outside a transaction that met a dropped connection is simply asked again.
    if (PQresultStatus(result_) == PGRES_FATAL_ERROR && query_ && !link_.inTransaction() &&
        PQstatus(link_.handle()) == CONNECTION_BAD) {
        // Only a query is repeated: a write might have been stored before the connection dropped,
        // and repeating it could store it twice.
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
        // PostgreSQL's codes for a lock that could not be obtained and for a deadlock; both can
        // pass on a later try, hence the advice in the message.
        if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
            throw DatabaseError(
                QStringLiteral(
                    "Registro ou tabela bloqueado por outro programa; tente de novo em instantes (%1)")
                    .arg(text));
        throw DatabaseError(text);
    }
    // False means that there is no row, not that the statement failed: an INSERT without RETURNING
    // ends here with 0 rows.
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
    // The pointers refer to values_, which must not change during the call. libpq uses the lengths
    // for binary parameters and reads text ones up to their final zero. The last 0 asks for
    // results as text, which column() depends on.
    result_ = PQexecPrepared(link_.handle(), name_.c_str(), params_, values.data(), lengths.data(),
                             formats.data(), 0);
    link_.countRoundTrip();
}

void PgStatement::reset() {
    if (result_) PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    rows_ = 0;
    // The old values stay in memory but are marked null, so a parameter not bound again goes as
    // NULL rather than with the previous row's value.
    std::fill(null_.begin(), null_.end(), 1);
}

void PgStatement::executeLater(const QString& label) {
    if (copySql_.empty() || !link_.deferring()) {
        try {
            step();
        } catch (...) {
            // Resetting on failure too leaves the statement ready for the next row's values.
            reset();
            throw;
        }
        reset();
        return;
    }
    // The label takes effect only when the buffer is first made; later rows join it under the
    // label it already has. An error in a row shows when the buffer is sent, not here.
    std::string& out = link_.copyBuffer(copySql_, label.isEmpty() ? table_ : label, copyTable_);
    for (size_t i = 0; i < size_t(params_); ++i) {
        if (i) out += '\t';
        // An unescaped \N is COPY's mark for null. A text that reads \N has its backslash doubled,
        // so the two stay distinct.
        if (null_[i])
            out += "\\N";
        else
            appendCopyValue(out, values_[i], binary_[i]);
    }
    out += '\n';
    std::fill(null_.begin(), null_.end(), 1);
    link_.afterRow();
}

QVariant PgStatement::column(int index) const {
    // NULL, no result yet and a position past the last row all give an invalid QVariant.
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
            // "12" becomes the integer 12 and "12.50" the double 12.5. The 'N' test sends NaN to
            // the double as well, and a whole number too large for 64 bits fails the conversion
            // and also ends as a double.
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
            // Dates arrive here, already in the form that setUp() asked the server for.
            return QString::fromUtf8(text, size);
    }
}

qint64 PgStatement::columnInt64(int index) const {
    // NULL or no current row gives 0, so a caller that must tell NULL from zero needs column().
    if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, index)) return 0;
    const char* text = PQgetvalue(result_, row_, index);
    if (PQftype(result_, index) == kBool) return text[0] == 't' ? 1 : 0;
    // Parsing stops at the first character that is not a digit, so a numeric "12.9" gives 12.
    return std::strtoll(text, nullptr, 10);
}

qint64 PgStatement::lastInsertRowid() const {
    // The insert must have been run with step() and not yet reset, since the row is read from its
    // result; without one this gives 0.
    return columnInt64(0);
}

}  // namespace rp
