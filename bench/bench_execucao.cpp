// Times the program's own commands, `gerar` and `atualizar`, run as an
// operator runs them, against the fastest way each database itself stores the
// same final rows: the sqlite3 shell's `.import --csv` into the same tables,
// one transaction per database file, and on PostgreSQL psql's `\copy` (COPY
// FROM STDIN) into the same tables, one transaction.
//
//   bench_execucao [--pedidos N] [--itens N] [--clientes N] [--rodadas N]
//                  [--programa CAMINHO] [--sqlite3 CAMINHO] [--manter PASTA]
//                  [--postgresql URI | --sem-postgresql] [--psql CAMINHO]
//                  [--crescimento N,N,…] [--atraso MS] [--servidor NOME=VALOR]…
//
// Two installations are measured in the same rounds: one all SQLite, and one
// whose RETAGUARDA, PEDIDOS and SELETOR are a database on a PostgreSQL server
// (RECEBER and the company folders stay SQLite). The server is a private one
// started for the run, or the one of --postgresql URI, where the run makes
// (and drops at the end) its own databases next to the one named: the URI's
// user needs CREATEDB.
//
// One installation is built once (500 known clients, 5 payment forms, 1000
// products, three companies of which two receive clients, one generated sales
// file). Each round copies it and runs, interleaved: the program's `gerar`,
// its baseline, the program's `atualizar`, its baseline. The rows each
// baseline loads are the rows the program left: for `gerar` every row of
// Importa, Pedidos, Itens and RP_LOTE, the client rows it wrote into the
// back office and into each receiving company and its run-journal row; for
// `atualizar` the rows of Acadpedd, PEDDITEM and RP_PEDIDOS_ATUALIZADOS and
// its run-journal row. Printed: each round's times, the medians, their ratio
// and the program's peak memory. On PostgreSQL the processor time is the
// client's alone (the server's backends are not its children): the wall
// clock is the figure to compare there.
//
// --crescimento 1000,10000,100000 measures each size in turn (clients a tenth
// of the orders) and ends with a table of time per order, ratio and peak
// memory per command and backend, and on the server the round trips the
// program made (its links tell them in the support log). --atraso MS puts
// tools/delayproxy.py between everything and the server, adding MS of round
// trip (half each way): the program and psql's baseline then cross the same
// slow link, as across an office network. --servidor NOME=VALOR (repeated at
// will) adds a setting to the private server's, after its own: say
// log_min_duration_statement=0 to see where the server's time goes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/backend/transaction.h"
#include "data/base/regional.h"
#include "data/installation.h"
#include "support/geradorvendas.h"
#include "support/pgserver.h"

extern char** environ;

namespace {

using rp::test::GeradorVendas;

const char* const kVendedor = "000123";

struct Run {
    double seconds = 0;  // wall clock
    double cpu = 0;      // user + system: steadier than the wall clock on a busy machine
    long peakKb = 0;
};

// Runs a program to its end, with standard input and output from files
// (empty: /dev/null; standard error stays this process's unless named), and
// returns its wall time and peak memory.
Run spawn(const QStringList& args, const QString& input = {}, const QString& output = {},
          const QString& errors = {}) {
    std::vector<std::string> storage;
    for (const QString& a : args) storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = input.isEmpty() ? "/dev/null" : input.toStdString();
    const std::string out = output.isEmpty() ? "/dev/null" : output.toStdString();
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string err = errors.toStdString();
    if (!errors.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + storage[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(storage[0] + " " + (storage.size() > 1 ? storage[1] : "") + " " +
                                 (storage.size() > 3 ? storage[3] : "") + " failed (status " +
                                 std::to_string(status) + ")");
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {seconds, cpu, usage.ru_maxrss};
}

QString sqliteShell = QStringLiteral("sqlite3");

// One statement through the sqlite3 shell, its CSV output into a file.
void shellToFile(const QString& db, const QString& sql, const QString& output) {
    spawn({sqliteShell, QStringLiteral("-csv"), db, sql}, {}, output);
}

void shell(const QString& db, const QString& sql) {
    spawn({sqliteShell, db, sql});
}

QString databaseFile(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(rp::DatabaseRegistry::kFileName));
}

void copyTree(const QString& from, const QString& to) {
    spawn({QStringLiteral("/bin/cp"), QStringLiteral("-a"), from, to});
}

void insertRows(rp::Connection& c, const QString& sql, const QVector<QVariantList>& rows) {
    rp::Statement s(c, sql);
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i) s.bind(i, row[i]);
        s.execute();
    }
}

// The installation every round starts from: all SQLite, or with RETAGUARDA,
// PEDIDOS and SELETOR in the (empty) PostgreSQL database at serverUri.
void buildInstallation(const QString& program, const QString& folder, const GeradorVendas::Opcoes& o,
                       qint64* lines, const QString& serverUri = {}) {
    spawn({program, QStringLiteral("iniciar"), folder});
    QMap<QString, QString> locations = rp::installation::defaultLocations();
    if (!serverUri.isEmpty()) {
        rp::installation::createPostgresDatabase(serverUri);
        locations = rp::installation::postgresLocations(serverUri);
        QSettings ini(QDir(folder).filePath(QStringLiteral("receber-pedidos.ini")), QSettings::IniFormat);
        for (auto it = locations.cbegin(); it != locations.cend(); ++it)
            ini.setValue(QStringLiteral("Bancos/") + it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError) throw std::runtime_error("cannot write the settings file");
    }
    const QStringList companies = {QStringLiteral("empresas/um"), QStringLiteral("empresas/dois"),
                                   QStringLiteral("empresas/tres")};
    for (const QString& c : companies) rp::installation::createCompanyDatabase(QDir(folder).filePath(c));
    {
        rp::DatabaseRegistry databases(locations, folder);
        rp::Connection& retaguarda = databases.connection(QStringLiteral("RETAGUARDA"));
        rp::Transaction tx(retaguarda);
        QVector<QVariantList> rows;
        for (int i = 0; i < o.clientesExistentes; ++i)
            rows.push_back({GeradorVendas::codigoCliente(i), QStringLiteral("Cliente %1").arg(i),
                            QStringLiteral("Porto Alegre"), QStringLiteral("000001"),
                            QStringLiteral("000001"), QStringLiteral("A")});
        insertRows(retaguarda,
                   QStringLiteral("INSERT INTO \"Acadclie\" (\"CODIGO\", \"NOME\", \"CIDADE\", \"VENDEDOR\", "
                                  "\"PRACA\", \"ATIVO\") VALUES (?,?,?,?,?,?)"),
                   rows);
        rows.clear();
        for (int i = 0; i < o.formas; ++i)
            rows.push_back({GeradorVendas::codigoForma(i), QStringLiteral("Forma %1").arg(i)});
        insertRows(retaguarda, QStringLiteral("INSERT INTO \"Acadfpgt\" (\"CODIGO\", \"NOME\") VALUES (?,?)"),
                   rows);
        rows.clear();
        for (int p = 0; p < GeradorVendas::kProdutos; ++p)
            // The item's product code keeps the spaces of its fixed-width field.
            rows.push_back({GeradorVendas::codigoProduto(p).leftJustified(20), GeradorVendas::descricao(p),
                            0.25 + p % 7 * 0.5, 0.5 + p % 5 * 0.75});
        insertRows(retaguarda,
                   QStringLiteral("INSERT INTO \"Acadprod\" (\"CODIGO\", \"NOME\", \"PESO_LIQUI\", "
                                  "\"PESO_BRUTO\") VALUES (?,?,?,?)"),
                   rows);
        tx.commit();

        insertRows(databases.connection(QStringLiteral("SELETOR")),
                   QStringLiteral(
                       "INSERT INTO \"Dados\" (\"DESCRICAO\", \"DIRETORIO1\", \"RECEBE\") VALUES (?,?,?)"),
                   {{QStringLiteral("Empresa um"), companies[0], QStringLiteral("S")},
                    {QStringLiteral("Empresa dois"), companies[1], QStringLiteral("N")},
                    {QStringLiteral("Empresa tres"), companies[2], QStringLiteral("S")}});
    }
    GeradorVendas::escrever(QDir(folder).filePath(rp::installation::defaultWorkFolder()), o, lines);
}

// Records of a CSV file: line ends outside quotes (a memo can hold a line break).
qint64 csvRecords(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // Read in pieces: a program started from here begins with this process's
    // peak memory as its own (the kernel carries it over the exec), so this
    // process must stay smaller than the program it measures.
    qint64 n = 0;
    bool quoted = false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 got; (got = f.read(chunk.data(), chunk.size())) > 0;)
        for (qint64 i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c == '"') quoted = !quoted;
            if (c == '\n' && !quoted) ++n;
        }
    return n;
}

// A table the run filled or changed, and where it lives.
struct Loaded {
    QString database;  // folder relative to the installation
    QString table;
    bool changedOnly = false;  // rows that differ from the starting state (keyed by CODIGO)
};

// Exports the rows the run left (from `after`, compared with `before`) and
// prepares `baseline` (a copy of `before`) to take them: changed rows are
// removed there first, so that the import stores them whole. Returns the
// shell script of each database file, one transaction each.
QMap<QString, QString> prepareBaseline(const QVector<Loaded>& tables, const QString& before,
                                       const QString& after, const QString& baseline,
                                       const QString& csvFolder, qint64* rows) {
    QMap<QString, QString> scripts;
    *rows = 0;
    for (const Loaded& t : tables) {
        const QString afterDb = databaseFile(QDir(after).filePath(t.database));
        const QString baseDb = databaseFile(QDir(baseline).filePath(t.database));
        const QString csv =
            QDir(csvFolder).filePath(QString(t.database).replace(QLatin1Char('/'), QLatin1Char('_')) +
                                     QLatin1Char('_') + t.table + QStringLiteral(".csv"));
        if (t.changedOnly) {
            const QString beforeDb = databaseFile(QDir(before).filePath(t.database));
            shellToFile(
                afterDb,
                QStringLiteral("ATTACH '%1' AS antes; SELECT * FROM main.%2 EXCEPT SELECT * FROM antes.%2;")
                    .arg(beforeDb, t.table),
                csv);
            shell(baseDb, QStringLiteral("ATTACH '%1' AS depois; "
                                         "CREATE TEMP TABLE mudou AS SELECT CODIGO FROM "
                                         "(SELECT * FROM depois.%2 EXCEPT SELECT * FROM main.%2); "
                                         "DELETE FROM main.%2 WHERE CODIGO IN (SELECT CODIGO FROM mudou);")
                              .arg(afterDb, t.table));
        } else {
            // Only what the run added: the starting state's rows are in the copy already.
            const QString beforeDb = databaseFile(QDir(before).filePath(t.database));
            shellToFile(afterDb,
                        QStringLiteral("ATTACH '%1' AS antes; SELECT * FROM main.%2 WHERE rowid > "
                                       "(SELECT coalesce(max(rowid), 0) FROM antes.%2);")
                            .arg(beforeDb, t.table),
                        csv);
        }
        *rows += csvRecords(csv);
        scripts[baseDb] += QStringLiteral(".import --csv '%1' %2\n").arg(csv, t.table);
    }
    for (auto it = scripts.begin(); it != scripts.end(); ++it)
        it.value() = QStringLiteral("BEGIN;\n") + it.value() + QStringLiteral("COMMIT;\n");
    return scripts;
}

Run runBaseline(const QMap<QString, QString>& scripts, const QString& scriptFolder) {
    Run total;
    int n = 0;
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
        const QString script = QDir(scriptFolder).filePath(QStringLiteral("carga%1.sql").arg(++n));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value().toUtf8()) < 0)
            throw std::runtime_error("cannot write the baseline script");
        f.close();
        const Run r = spawn({sqliteShell, QStringLiteral("-bail"), it.key()}, script);
        total.seconds += r.seconds;
        total.cpu += r.cpu;
        total.peakKb = std::max(total.peakKb, r.peakKb);
    }
    return total;
}

QString psqlProgram = QStringLiteral("psql");

QString quotedName(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The PostgreSQL server the back office of the second installation lives
// on: databases made from one another (CREATE DATABASE … TEMPLATE, a copy of
// the files) and SQL through psql, as an administrator would run it.
class Server {
public:
    Server(const QString& adminUri, const QString& scratch) : admin_(adminUri), scratch_(scratch) {}
    ~Server() {
        for (const QString& name : made_) {
            try {
                psql(admin_, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedName(name)));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
    }

    QString uri(const QString& name) const {
        QUrl url(admin_);
        url.setPath(QLatin1Char('/') + name);
        return url.toString();
    }
    static QString name(const QString& uri) { return QUrl(uri).path().mid(1); }

    // A new database, empty or a copy of another (which must have no sessions).
    QString create(const QString& tag, const QString& fromUri = {}) {
        const QString n = QStringLiteral("rp_bench_%1_%2").arg(getpid()).arg(tag);
        psql(admin_, QStringLiteral("CREATE DATABASE %1%2")
                         .arg(quotedName(n), fromUri.isEmpty()
                                                 ? QString()
                                                 : QStringLiteral(" TEMPLATE ") + quotedName(name(fromUri))));
        if (!made_.contains(n)) made_ << n;
        return uri(n);
    }
    void drop(const QString& uri) {
        const QString n = name(uri);
        psql(admin_, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedName(n)));
        made_.removeAll(n);
    }

    // One statement; its output unaligned, without headers.
    QString query(const QString& uri, const QString& sql) {
        const QString out = QDir(scratch_).filePath(QStringLiteral("psql.out"));
        psql(uri, sql, out);
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read psql's output");
        return QString::fromUtf8(f.readAll()).trimmed();
    }

    Run script(const QString& uri, const QString& text, const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
            throw std::runtime_error("cannot write a psql script");
        f.close();
        return spawn({psqlProgram, QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                      QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), uri, QStringLiteral("-f"),
                      path});
    }

    // A table as the server keeps it: its name (the program's own tables
    // are made unquoted, so folded to lower case), its columns but the row
    // identity and the identity column, each quoted.
    struct Table {
        QString name, columns, identity;
    };
    Table table(const QString& uri, const QString& declared) {
        const QString key = name(uri) + QLatin1Char('.') + declared;
        if (!tables_.contains(key)) {
            const QStringList found =
                query(uri,
                      QStringLiteral("SELECT quote_ident(table_name), string_agg(quote_ident(column_name), "
                                     "',' ORDER BY ordinal_position) FILTER (WHERE is_identity = 'NO'), "
                                     "max(quote_ident(column_name)) FILTER (WHERE is_identity = 'YES') "
                                     "FROM information_schema.columns WHERE table_schema = current_schema() "
                                     "AND lower(table_name) = lower('%1') GROUP BY table_name")
                          .arg(declared))
                    .split(QLatin1Char('|'));
            if (found.size() != 3 || found[2].isEmpty())
                throw std::runtime_error(
                    ("no table " + declared + " with an identity column at " + uri).toStdString());
            tables_[key] = {found[0], found[1], found[2]};
        }
        return tables_[key];
    }

private:
    void psql(const QString& uri, const QString& sql, const QString& output = {}) {
        spawn({psqlProgram, QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
               QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
               QStringLiteral("-d"), uri, QStringLiteral("-c"), sql},
              {}, output);
    }

    QString admin_;
    QString scratch_;
    QStringList made_;
    QMap<QString, Table> tables_;
};

// The server's half of a baseline: exports the rows the run left on the
// server (at `after`, compared with `before`), prepares `baseline` (a copy
// of `before`) as prepareBaseline does, and returns the psql script that
// loads them, one COPY FROM STDIN per table in one transaction. The row
// identity is left to the table, as the program's inserts leave it.
QString prepareServerBaseline(Server& server, const QVector<Loaded>& tables, const QString& before,
                              const QString& after, const QString& baseline, const QString& csvFolder,
                              qint64* rows) {
    QString script;
    for (const Loaded& t : tables) {
        const Server::Table stored = server.table(after, t.table);
        const QString& table = stored.name;
        const QString& columns = stored.columns;
        const QString csv =
            QDir(csvFolder).filePath(QStringLiteral("servidor_") + t.table + QStringLiteral(".csv"));
        if (t.changedOnly) {
            const QString all = QDir(csvFolder).filePath(QStringLiteral("servidor_todos_") + t.table +
                                                         QStringLiteral(".csv"));
            server.query(after, QStringLiteral("\\copy (SELECT %1 FROM %2) TO '%3' WITH (FORMAT csv)")
                                    .arg(columns, table, all));
            server.script(
                baseline,
                QStringLiteral("CREATE TEMP TABLE depois AS SELECT %1 FROM %2 WITH NO DATA;\n"
                               "\\copy depois FROM '%3' WITH (FORMAT csv)\n"
                               "CREATE TEMP TABLE mudou AS SELECT * FROM depois EXCEPT SELECT %1 FROM %2;\n"
                               "\\copy mudou TO '%4' WITH (FORMAT csv)\n"
                               "DELETE FROM %2 WHERE \"CODIGO\" IN (SELECT \"CODIGO\" FROM mudou);\n")
                    .arg(columns, table, all, csv),
                QDir(csvFolder).filePath(QStringLiteral("preparo.sql")));
        } else {
            // Only what the run added: the starting state's rows are in the copy already.
            const QString last = server.query(
                before, QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2").arg(stored.identity, table));
            server.query(after,
                         QStringLiteral(
                             "\\copy (SELECT %1 FROM %2 WHERE %3 > %4 ORDER BY %3) TO '%5' WITH (FORMAT csv)")
                             .arg(columns, table, stored.identity, last, csv));
        }
        *rows += csvRecords(csv);
        script += QStringLiteral("\\copy %1 (%2) FROM '%3' WITH (FORMAT csv)\n").arg(table, columns, csv);
    }
    return QStringLiteral("BEGIN;\n") + script + QStringLiteral("COMMIT;\n");
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Series {
    std::vector<double> program, baseline, programCpu, baselineCpu;
    long peakKb = 0;
    qint64 rows = 0;
    qint64 roundTrips = -1;  // the program's, on a server (its support log says them); -1: not counted
};

// The round trips the program's links to a server made, as its support log
// (on standard error with --verbose) tells them when each link closes.
qint64 roundTripsIn(const QString& log) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression told(QStringLiteral(R"(: (\d+) idas e voltas ao servidor)"));
    qint64 total = 0;
    for (const QRegularExpressionMatch& m : told.globalMatch(QString::fromUtf8(f.readAll())))
        total += m.captured(1).toLongLong();
    return total;
}

// On PostgreSQL the processor figures are the client's alone.
void print(const QString& name, const Series& s, bool clientOnly) {
    const QByteArray n = name.toUtf8();
    std::printf("%-20s programa", n.constData());
    for (double v : s.program) std::printf(" %7.3f", v);
    std::printf("  | linha de base");
    for (double v : s.baseline) std::printf(" %7.3f", v);
    const double p = median(s.program), b = median(s.baseline);
    const double pc = median(s.programCpu), bc = median(s.baselineCpu);
    std::printf(
        "\n%-20s mediana %.3f s / %.3f s = razão %.2f (processador%s %.3f s / %.3f s = %.2f); "
        "%.0f linhas/s; memória máxima %.1f MB; %lld linhas na base",
        n.constData(), p, b, b > 0 ? p / b : 0.0, clientOnly ? " do cliente" : "", pc, bc,
        bc > 0 ? pc / bc : 0.0, p > 0 ? s.rows / p : 0.0, s.peakKb / 1024.0, static_cast<long long>(s.rows));
    if (s.roundTrips >= 0)
        std::printf("; %lld idas e voltas ao servidor", static_cast<long long>(s.roundTrips));
    std::printf("\n");
}

// One installation measured: its starting folder (and, on PostgreSQL, its
// starting back-office database) and the tables each command fills, locally
// and on the server.
struct Backend {
    QString name;
    QString start;
    QString startUri;  // empty: all SQLite
    QVector<Loaded> gerarLocal, gerarServer, atualizarLocal, atualizarServer;
    Series gerar, atualizar;
};

void setBackOffice(const QString& ini, const QString& uri) {
    QSettings s(ini, QSettings::IniFormat);
    const QMap<QString, QString> locations = rp::installation::postgresLocations(uri);
    for (auto it = locations.cbegin(); it != locations.cend(); ++it)
        s.setValue(QStringLiteral("Bancos/") + it.key(), it.value());
    s.sync();
    if (s.status() != QSettings::NoError) throw std::runtime_error("cannot write the settings file");
}

// One round on one installation: a copy of its start, then, interleaved,
// `gerar`, its baseline, `atualizar`, its baseline.
void round(Backend& be, Server* server, const QString& program, const QString& folder) {
    const QString work = QDir(folder).filePath(QStringLiteral("execucao"));
    const QString csv = QDir(folder).filePath(QStringLiteral("csv"));
    QDir().mkpath(csv);
    copyTree(be.start, work);
    const QString ini = QDir(work).filePath(QStringLiteral("receber-pedidos.ini"));
    QString workUri;
    if (server) {
        workUri = server->create(QStringLiteral("execucao"), be.startUri);
        setBackOffice(ini, workUri);
    }
    QStringList made;  // the round's server databases, dropped at its end

    // One command on the round's installation, then its baseline on a copy
    // of what the installation held before the command.
    const auto measure = [&](Series& series, const char* command, const QVector<Loaded>& local,
                             const QVector<Loaded>& remote, const QString& before, const QString& beforeUri,
                             const QString& baseName) {
        // On a server the program's support log is kept, for the round trips it tells.
        const QString log =
            server ? QDir(folder).filePath(QStringLiteral("%1.log").arg(QString::fromLatin1(command)))
                   : QString();
        QStringList args = {program, QStringLiteral("--config"), ini, QString::fromLatin1(command),
                            QString::fromLatin1(kVendedor)};
        if (server) args.insert(1, QStringLiteral("--verbose"));
        const Run p = spawn(args, {}, {}, log);
        if (server) series.roundTrips = roundTripsIn(log);
        series.program.push_back(p.seconds);
        series.programCpu.push_back(p.cpu);
        series.peakKb = std::max(series.peakKb, p.peakKb);
        const QString base = QDir(folder).filePath(baseName);
        copyTree(before, base);
        const QMap<QString, QString> scripts = prepareBaseline(local, before, work, base, csv, &series.rows);
        QString baseUri, serverScript;
        if (server && !remote.isEmpty()) {
            baseUri =
                server->create(baseName.toLower().replace(QLatin1Char('-'), QLatin1Char('_')), beforeUri);
            made << baseUri;
            serverScript =
                prepareServerBaseline(*server, remote, beforeUri, workUri, baseUri, csv, &series.rows);
        }
        Run b = runBaseline(scripts, csv);
        if (!serverScript.isEmpty()) {
            const Run r =
                server->script(baseUri, serverScript, QDir(csv).filePath(QStringLiteral("carga.sql")));
            b.seconds += r.seconds;
            b.cpu += r.cpu;
        }
        series.baseline.push_back(b.seconds);
        series.baselineCpu.push_back(b.cpu);
    };
    measure(be.gerar, "gerar", be.gerarLocal, be.gerarServer, be.start, be.startUri,
            QStringLiteral("base-gerar"));
    // atualizar over what gerar staged
    const QString staged = QDir(folder).filePath(QStringLiteral("importado"));
    copyTree(work, staged);
    QString stagedUri;
    if (server) made << (stagedUri = server->create(QStringLiteral("importado"), workUri));
    measure(be.atualizar, "atualizar", be.atualizarLocal, be.atualizarServer, staged, stagedUri,
            QStringLiteral("base-atualizar"));
    if (server) {
        made << workUri;
        for (const QString& uri : made) server->drop(uri);
    }
}

// Every round of one size of installation on each backend; prints each
// round and returns the backends with their series.
std::vector<Backend> measureSize(const GeradorVendas::Opcoes& o, int rounds, const QString& program,
                                 bool keep, const QString& root, Server* server, const QString& postgresql) {
    std::vector<Backend> backends(1);
    backends.reserve(2);  // lite stays valid
    Backend& lite = backends[0];
    lite.name = QStringLiteral("SQLite");
    lite.start = QDir(root).filePath(QStringLiteral("inicio-%1").arg(o.pedidos));
    lite.gerarLocal = {{QStringLiteral("dados/receber"), QStringLiteral("Importa")},
                       {QStringLiteral("dados/receber"), QStringLiteral("Pedidos")},
                       {QStringLiteral("dados/receber"), QStringLiteral("Itens")},
                       {QStringLiteral("dados/receber"), QStringLiteral("RP_LOTE")},
                       {QStringLiteral("dados/retaguarda"), QStringLiteral("Acadclie"), true},
                       {QStringLiteral("empresas/um"), QStringLiteral("Acadclie"), true},
                       {QStringLiteral("empresas/tres"), QStringLiteral("Acadclie"), true},
                       {QStringLiteral("dados/pedidos"), QStringLiteral("RP_HISTORICO")}};
    lite.atualizarLocal = {{QStringLiteral("dados/pedidos"), QStringLiteral("Acadpedd")},
                           {QStringLiteral("dados/pedidos"), QStringLiteral("PEDDITEM")},
                           {QStringLiteral("dados/pedidos"), QStringLiteral("RP_PEDIDOS_ATUALIZADOS")},
                           {QStringLiteral("dados/pedidos"), QStringLiteral("RP_HISTORICO")}};
    qint64 lines = 0;
    buildInstallation(program, lite.start, o, &lines);
    if (server) {
        Backend pg;
        pg.name = QStringLiteral("PostgreSQL");
        pg.start = QDir(root).filePath(QStringLiteral("inicio-postgresql-%1").arg(o.pedidos));
        pg.startUri = server->create(QStringLiteral("inicio-%1").arg(o.pedidos));
        // RECEBER and the companies stay local; the back office is on the server.
        pg.gerarLocal = lite.gerarLocal.mid(0, 4) + lite.gerarLocal.mid(5, 2);
        pg.gerarServer = {{QString(), QStringLiteral("Acadclie"), true},
                          {QString(), QStringLiteral("RP_HISTORICO")}};
        for (Loaded t : lite.atualizarLocal) pg.atualizarServer << Loaded{QString(), t.table};
        buildInstallation(program, pg.start, o, nullptr, pg.startUri);
        backends.push_back(pg);
    }
    std::printf("%d pedidos x %d itens + %d clientes: %lld linhas; 2 empresas recebem; %d rodadas; %s\n",
                o.pedidos, o.itensPorPedido, o.clientes, static_cast<long long>(lines), rounds,
                server ? qPrintable(QStringLiteral("PostgreSQL em ") + postgresql) : "sem PostgreSQL");

    for (int r = 1; r <= rounds; ++r) {
        for (Backend& be : backends) {
            const QString folder =
                QDir(root).filePath(QStringLiteral("%1-rodada%2-%3").arg(o.pedidos).arg(r).arg(be.name));
            round(be, be.startUri.isEmpty() ? nullptr : server, program, folder);
            if (!keep) QDir(folder).removeRecursively();
            std::printf("rodada %d, %s: gerar %.3f s (base %.3f s), atualizar %.3f s (base %.3f s)\n", r,
                        qPrintable(be.name), be.gerar.program.back(), be.gerar.baseline.back(),
                        be.atualizar.program.back(), be.atualizar.baseline.back());
            std::fflush(stdout);
        }
    }
    return backends;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    GeradorVendas::Opcoes o;
    int rounds = 3;
    QString program = QDir(app.applicationDirPath()).filePath(QStringLiteral("../app/receber-pedidos"));
    QString keep, postgresql;
    bool withPostgresql = true;
    std::vector<int> growth;     // --crescimento: the sizes of a growth table
    double delayMs = 0;          // --atraso: round trip added in front of the server
    QStringList serverSettings;  // --servidor: the private server's settings beyond its own
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--sem-postgresql")) {
            withPostgresql = false;
            continue;
        }
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        bool used = true;
        if (a == QLatin1String("--pedidos"))
            o.pedidos = v.toInt();
        else if (a == QLatin1String("--itens"))
            o.itensPorPedido = v.toInt();
        else if (a == QLatin1String("--clientes"))
            o.clientes = v.toInt();
        else if (a == QLatin1String("--rodadas"))
            rounds = v.toInt();
        else if (a == QLatin1String("--programa"))
            program = v;
        else if (a == QLatin1String("--sqlite3"))
            sqliteShell = v;
        else if (a == QLatin1String("--psql"))
            psqlProgram = v;
        else if (a == QLatin1String("--postgresql"))
            postgresql = v;
        else if (a == QLatin1String("--manter"))
            keep = v;
        else if (a == QLatin1String("--atraso"))
            delayMs = v.toDouble();
        else if (a == QLatin1String("--servidor") && v.contains(QLatin1Char('=')))
            serverSettings << v;
        else if (a == QLatin1String("--crescimento"))
            for (const QString& n : v.split(QLatin1Char(','))) growth.push_back(n.toInt());
        else
            used = false;
        if (!used || v.isEmpty()) {
            std::fprintf(stderr,
                         "uso: bench_execucao [--pedidos N] [--itens N] [--clientes N] [--rodadas N] "
                         "[--programa CAMINHO] [--sqlite3 CAMINHO] [--manter PASTA] "
                         "[--postgresql URI | --sem-postgresql] [--psql CAMINHO] [--crescimento N,N,…] "
                         "[--atraso MS] [--servidor NOME=VALOR]\n");
            return 2;
        }
        ++i;
    }
    if (!sqliteShell.contains(QLatin1Char('/'))) sqliteShell = QStandardPaths::findExecutable(sqliteShell);
    if (!psqlProgram.contains(QLatin1Char('/'))) psqlProgram = QStandardPaths::findExecutable(psqlProgram);
    program = QFileInfo(program).absoluteFilePath();
    if (o.pedidos <= 0 || rounds <= 0 ||
        std::any_of(growth.begin(), growth.end(), [](int n) { return n <= 0; }) || sqliteShell.isEmpty() ||
        (withPostgresql && psqlProgram.isEmpty()) || !QFileInfo(program).isExecutable()) {
        std::fprintf(stderr,
                     "bench_execucao: programa, sqlite3 ou psql não encontrado, ou números inválidos\n");
        return 2;
    }
    try {
        QTemporaryDir temp;
        if (!temp.isValid()) throw std::runtime_error("no temporary folder");
        const QString root = keep.isEmpty() ? temp.path() : QFileInfo(keep).absoluteFilePath();
        QDir().mkpath(root);

        QProcess proxy;  // stopped when this ends, after the server's databases are dropped
        std::unique_ptr<Server> server;
        if (withPostgresql) {
            if (postgresql.isEmpty()) {
                // A private server, stopped with this process, sized as an office's server
                // would be rather than initdb's defaults: 128 MB of shared buffers is less than
                // the back-office tables and their indexes at 100,000 orders, and a round at that
                // size (both commands and their baselines: about 0.8 GB of write-ahead log) then
                // fits between two checkpoints. The baselines load their rows into the same server.
                rp::test::PgServer::addSettings(
                    QStringList{QStringLiteral("shared_buffers=512MB"), QStringLiteral("max_wal_size=4GB")} +
                    serverSettings);
                rp::test::PgServer& own = rp::test::PgServer::shared();
                postgresql = own.uri(QStringLiteral("postgres"));
            }
            if (delayMs > 0) {
                // Every connection to the server, the program's and psql's, crosses the proxy.
                QUrl url(postgresql);
                proxy.setProgram(QStringLiteral("/usr/bin/python3"));
                proxy.setArguments({QStringLiteral(RP_SOURCE_DIR "/tools/delayproxy.py"),
                                    QStringLiteral("--target"),
                                    QStringLiteral("%1:%2").arg(url.host()).arg(url.port(5432)),
                                    QStringLiteral("--delay-ms"), QString::number(delayMs / 2)});
                proxy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                proxy.start();
                if (!proxy.waitForReadyRead(10000)) throw std::runtime_error("the delay proxy did not start");
                const int port = QString::fromLatin1(proxy.readLine()).trimmed().toInt();
                if (port <= 0) throw std::runtime_error("the delay proxy gave no port");
                // The password file's lines for the server, once more for the proxy's port.
                const QString passFile =
                    qEnvironmentVariable("PGPASSFILE", QDir::home().filePath(QStringLiteral(".pgpass")));
                QFile source(passFile);
                QByteArray lines;
                if (source.open(QIODevice::ReadOnly)) lines = source.readAll();
                QByteArray proxied = lines;
                const QByteArray server =
                    QStringLiteral("%1:%2:").arg(url.host()).arg(url.port(5432)).toUtf8();
                for (const QByteArray& line : lines.split('\n'))
                    if (line.startsWith(server))
                        proxied += "\n127.0.0.1:" + QByteArray::number(port) + ':' + line.mid(server.size());
                QFile own(QDir(root).filePath(QStringLiteral("pgpass")));
                if (!own.open(QIODevice::WriteOnly) ||
                    !own.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                    own.write(proxied + '\n') < 0)
                    throw std::runtime_error("cannot write the password file for the delay proxy");
                own.close();
                qputenv("PGPASSFILE", QFile::encodeName(own.fileName()));
                url.setHost(QStringLiteral("127.0.0.1"));
                url.setPort(port);
                postgresql = url.toString();
                std::printf("%.1f ms a mais por ida e volta ao servidor (tools/delayproxy.py na porta %d)\n",
                            delayMs, port);
            }
            server = std::make_unique<Server>(postgresql, root);
        }

        std::vector<int> sizes = growth;
        if (sizes.empty()) sizes.push_back(o.pedidos);
        struct Measured {
            int pedidos;
            std::vector<Backend> backends;
        };
        std::vector<Measured> measured;
        for (int n : sizes) {
            GeradorVendas::Opcoes size = o;
            size.pedidos = n;
            // The clients grow with the orders, as an office's do.
            if (!growth.empty()) size.clientes = std::max(1, n / 10);
            measured.push_back(
                {n, measureSize(size, rounds, program, !keep.isEmpty(), root, server.get(), postgresql)});
            if (growth.empty())
                for (const Backend& be : measured.back().backends) {
                    print(QStringLiteral("gerar ") + be.name, be.gerar, !be.startUri.isEmpty());
                    print(QStringLiteral("atualizar ") + be.name, be.atualizar, !be.startUri.isEmpty());
                }
        }
        if (!growth.empty()) {
            // Time per order and peak memory, one line per size, command and backend.
            std::printf("\n%9s  %-9s  %-10s  %12s  %14s  %9s  %12s\n", "pedidos", "comando", "banco",
                        "s/pedido (µs)", "razão à base", "memória", "idas e voltas");
            for (const Measured& m : measured)
                for (const Backend& be : m.backends)
                    for (const auto& [command, series] :
                         {std::pair<const char*, const Series*>{"gerar", &be.gerar},
                          {"atualizar", &be.atualizar}}) {
                        const double p = median(series->program), b = median(series->baseline);
                        std::printf(
                            "%9d  %-9s  %-10s  %12.1f  %14.2f  %6.1f MB  %12s\n", m.pedidos, command,
                            qPrintable(be.name), p / m.pedidos * 1e6, b > 0 ? p / b : 0.0,
                            series->peakKb / 1024.0,
                            series->roundTrips >= 0 ? qPrintable(QString::number(series->roundTrips)) : "-");
                    }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
