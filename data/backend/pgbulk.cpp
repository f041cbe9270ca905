#include <libpq-fe.h>

#include <algorithm>
#include <cstring>

#include "data/backend/pgbulktable.h"
#include "data/base/errors.h"

// The libpq link's rows in bulk: the tables written in bulk, the rows
// waiting for them, the COPY a table streams into, and sending them in the
// order their writers were opened.

namespace rp {

namespace {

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

}  // namespace rp
