// Times the program's own commands, `gerar` and `atualizar`, run as an
// operator runs them, against the fastest way SQLite itself stores the same
// final rows: the sqlite3 shell's `.import --csv` into the same tables, one
// transaction per database file.
//
//   bench_execucao [--pedidos N] [--itens N] [--clientes N] [--rodadas N]
//                  [--programa CAMINHO] [--sqlite3 CAMINHO] [--manter PASTA]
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
// and the program's peak memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/databases.h"
#include "data/installation.h"
#include "data/regional.h"
#include "data/transaction.h"
#include "geradorvendas.h"

extern char** environ;

namespace {

using bench::GeradorVendas;

const char* const kVendedor = "000123";

struct Run {
    double seconds = 0;  // wall clock
    double cpu = 0;      // user + system: steadier than the wall clock on a busy machine
    long peakKb = 0;
};

// Runs a program to its end, with standard input and output from files
// (empty: /dev/null), and returns its wall time and peak memory.
Run spawn(const QStringList& args, const QString& input = {}, const QString& output = {}) {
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

QSqlQuery prepared(rp::Connection& c, const QString& sql) {
    QSqlQuery q(c.database());
    if (!q.prepare(sql)) throw std::runtime_error((q.lastError().text() + ": " + sql).toStdString());
    return q;
}

void bind(QSqlQuery& q, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The installation every round starts from.
void buildInstallation(const QString& program, const QString& folder, const GeradorVendas::Opcoes& o,
                       qint64* lines) {
    spawn({program, QStringLiteral("iniciar"), folder});
    const QStringList companies = {QStringLiteral("empresas/um"), QStringLiteral("empresas/dois"),
                                   QStringLiteral("empresas/tres")};
    for (const QString& c : companies) rp::installation::createCompanyDatabase(QDir(folder).filePath(c));
    {
        rp::DatabaseRegistry databases(rp::installation::defaultLocations(), folder);
        rp::Connection& retaguarda = databases.connection(QStringLiteral("RETAGUARDA"));
        rp::Transaction tx(retaguarda);
        QSqlQuery cliente = prepared(
            retaguarda,
            QStringLiteral(
                "INSERT INTO Acadclie (CODIGO, NOME, CIDADE, VENDEDOR, PRACA, ATIVO) VALUES (?,?,?,?,?,?)"));
        for (int i = 0; i < o.clientesExistentes; ++i)
            bind(cliente, {GeradorVendas::codigoCliente(i), QStringLiteral("Cliente %1").arg(i),
                           QStringLiteral("Porto Alegre"), QStringLiteral("000001"), QStringLiteral("000001"),
                           QStringLiteral("A")});
        QSqlQuery forma =
            prepared(retaguarda, QStringLiteral("INSERT INTO Acadfpgt (CODIGO, NOME) VALUES (?,?)"));
        for (int i = 0; i < o.formas; ++i)
            bind(forma, {GeradorVendas::codigoForma(i), QStringLiteral("Forma %1").arg(i)});
        QSqlQuery produto = prepared(
            retaguarda,
            QStringLiteral("INSERT INTO Acadprod (CODIGO, NOME, PESO_LIQUI, PESO_BRUTO) VALUES (?,?,?,?)"));
        for (int p = 0; p < GeradorVendas::kProdutos; ++p)
            // The item's product code keeps the spaces of its fixed-width field.
            bind(produto, {GeradorVendas::codigoProduto(p).leftJustified(20), GeradorVendas::descricao(p),
                           0.25 + p % 7 * 0.5, 0.5 + p % 5 * 0.75});
        tx.commit();

        rp::Connection& seletor = databases.connection(QStringLiteral("SELETOR"));
        QSqlQuery dados = prepared(
            seletor, QStringLiteral("INSERT INTO Dados (DESCRICAO, DIRETORIO1, RECEBE) VALUES (?,?,?)"));
        bind(dados, {QStringLiteral("Empresa um"), companies[0], QStringLiteral("S")});
        bind(dados, {QStringLiteral("Empresa dois"), companies[1], QStringLiteral("N")});
        bind(dados, {QStringLiteral("Empresa tres"), companies[2], QStringLiteral("S")});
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Series {
    std::vector<double> program, baseline, programCpu, baselineCpu;
    long peakKb = 0;
    qint64 rows = 0;
};

void print(const char* name, const Series& s) {
    std::printf("%-10s programa", name);
    for (double v : s.program) std::printf(" %7.3f", v);
    std::printf("  | linha de base");
    for (double v : s.baseline) std::printf(" %7.3f", v);
    const double p = median(s.program), b = median(s.baseline);
    const double pc = median(s.programCpu), bc = median(s.baselineCpu);
    std::printf(
        "\n%-10s mediana %.3f s / %.3f s = razão %.2f (processador %.3f s / %.3f s = %.2f); "
        "memória máxima %.1f MB; %lld linhas na base\n",
        name, p, b, b > 0 ? p / b : 0.0, pc, bc, bc > 0 ? pc / bc : 0.0, s.peakKb / 1024.0,
        static_cast<long long>(s.rows));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    GeradorVendas::Opcoes o;
    int rounds = 3;
    QString program = QDir(app.applicationDirPath()).filePath(QStringLiteral("../app/receber-pedidos"));
    QString keep;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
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
        else if (a == QLatin1String("--manter"))
            keep = v;
        else
            used = false;
        if (!used || v.isEmpty()) {
            std::fprintf(stderr,
                         "uso: bench_execucao [--pedidos N] [--itens N] [--clientes N] [--rodadas N] "
                         "[--programa CAMINHO] [--sqlite3 CAMINHO] [--manter PASTA]\n");
            return 2;
        }
        ++i;
    }
    if (!sqliteShell.contains(QLatin1Char('/'))) sqliteShell = QStandardPaths::findExecutable(sqliteShell);
    program = QFileInfo(program).absoluteFilePath();
    if (o.pedidos <= 0 || rounds <= 0 || sqliteShell.isEmpty() || !QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "bench_execucao: programa ou sqlite3 não encontrado, ou números inválidos\n");
        return 2;
    }
    try {
        QTemporaryDir temp;
        if (!temp.isValid()) throw std::runtime_error("no temporary folder");
        const QString root = keep.isEmpty() ? temp.path() : QFileInfo(keep).absoluteFilePath();
        QDir().mkpath(root);
        const QString start = QDir(root).filePath(QStringLiteral("inicio"));
        qint64 lines = 0;
        buildInstallation(program, start, o, &lines);
        std::printf("%d pedidos x %d itens + %d clientes: %lld linhas; 2 empresas recebem; %d rodadas\n",
                    o.pedidos, o.itensPorPedido, o.clientes, static_cast<long long>(lines), rounds);

        const QString config = QStringLiteral("receber-pedidos.ini");
        const QVector<Loaded> gerar = {{QStringLiteral("dados/receber"), QStringLiteral("Importa")},
                                       {QStringLiteral("dados/receber"), QStringLiteral("Pedidos")},
                                       {QStringLiteral("dados/receber"), QStringLiteral("Itens")},
                                       {QStringLiteral("dados/receber"), QStringLiteral("RP_LOTE")},
                                       {QStringLiteral("dados/retaguarda"), QStringLiteral("Acadclie"), true},
                                       {QStringLiteral("empresas/um"), QStringLiteral("Acadclie"), true},
                                       {QStringLiteral("empresas/tres"), QStringLiteral("Acadclie"), true},
                                       {QStringLiteral("dados/pedidos"), QStringLiteral("RP_HISTORICO")}};
        const QVector<Loaded> atualizar = {
            {QStringLiteral("dados/pedidos"), QStringLiteral("Acadpedd")},
            {QStringLiteral("dados/pedidos"), QStringLiteral("PEDDITEM")},
            {QStringLiteral("dados/pedidos"), QStringLiteral("RP_PEDIDOS_ATUALIZADOS")},
            {QStringLiteral("dados/pedidos"), QStringLiteral("RP_HISTORICO")}};

        Series g, a;
        for (int r = 1; r <= rounds; ++r) {
            const QString round = QDir(root).filePath(QStringLiteral("rodada%1").arg(r));
            const QString work = QDir(round).filePath(QStringLiteral("execucao"));
            const QString csv = QDir(round).filePath(QStringLiteral("csv"));
            QDir().mkpath(csv);
            copyTree(start, work);
            const QString ini = QDir(work).filePath(config);

            // One command on the round's installation, then its baseline on a
            // copy of what the installation held before the command.
            const auto measure = [&](Series& series, const char* command, const QVector<Loaded>& tables,
                                     const QString& before, const QString& baseName) {
                const Run p = spawn({program, QStringLiteral("--config"), ini, QString::fromLatin1(command),
                                     QString::fromLatin1(kVendedor)});
                series.program.push_back(p.seconds);
                series.programCpu.push_back(p.cpu);
                series.peakKb = std::max(series.peakKb, p.peakKb);
                const QString base = QDir(round).filePath(baseName);
                copyTree(before, base);
                const Run b =
                    runBaseline(prepareBaseline(tables, before, work, base, csv, &series.rows), csv);
                series.baseline.push_back(b.seconds);
                series.baselineCpu.push_back(b.cpu);
            };
            measure(g, "gerar", gerar, start, QStringLiteral("base-gerar"));
            // atualizar over what gerar staged
            const QString staged = QDir(round).filePath(QStringLiteral("importado"));
            copyTree(work, staged);
            measure(a, "atualizar", atualizar, staged, QStringLiteral("base-atualizar"));

            if (keep.isEmpty()) QDir(round).removeRecursively();
            std::printf("rodada %d: gerar %.3f s (base %.3f s), atualizar %.3f s (base %.3f s)\n", r,
                        g.program.back(), g.baseline.back(), a.program.back(), a.baseline.back());
            std::fflush(stdout);
        }
        print("gerar", g);
        print("atualizar", a);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
