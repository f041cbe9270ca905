// Times "Gerar Vendas" (the import run over the program's cursors, with the
// client pass and its copy into two receiving companies) beside the bare
// minimum that parses the same file and writes the same rows: one prepared
// INSERT per row in one transaction per database.
//
//   bench_import [ORDERS [ITEMS_PER_ORDER [CLIENT_RECORDS [FILES]]]]     (default 10000 10 1000 1)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "data/backend/databases.h"
#include "data/backend/transaction.h"
#include "data/base/regional.h"
#include "data/installation.h"
#include "data/windowcursors.h"
#include "import/importrun.h"
#include "import/recordlayout.h"
#include "import/salesfilereader.h"
#include "support/geradorvendas.h"

namespace {

using rp::test::GeradorVendas;

// Returns a statement ready for repeated use with bind(). Forward-only mode spares Qt from caching
// result rows. The statement belongs to the connection's database, so the registry that owns the
// connection has to outlive it. A failed prepare throws with the SQL text attached, which tells
// the many statements here apart.
QSqlQuery prepared(rp::Connection& c, const QString& sql) {
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw std::runtime_error((q.lastError().text() + ": " + sql).toStdString());
    return q;
}

// Binds by position from 0 and executes at once, so one call writes one row. The list must follow
// the order of the placeholders and cover them all, since a prepared query keeps earlier bindings
// for positions that are not bound again.
void bind(QSqlQuery& q, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// Processor time of this process (user + system): on a busy machine the wall
// clock also counts the time other programs had the processor.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Whole seconds and microseconds are summed apart: 2 s + 1 s and 300000 + 200000 µs give 3 +
    // 0.5 = 3.5.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The value is a high-water mark for the whole process and never falls, so a phase can only be
// measured by reading it before the next phase starts.
long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A fresh installation: the back office knows some clients and payment
// forms, and three companies are listed, two of them receiving clients.
struct Installation {
    // The folder and all databases in it are deleted with this object, so it must outlive every
    // registry opened on it.
    QTemporaryDir dir;
    QString empresa1, empresa2, empresa3;

    explicit Installation(const GeradorVendas::Opcoes& o) {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        rp::installation::createDatabases(dir.path());
        QDir(dir.path()).mkpath(rp::installation::defaultWorkFolder());
        empresa1 = dir.filePath("empresas/um");
        empresa2 = dir.filePath("empresas/dois");
        empresa3 = dir.filePath("empresas/tres");
        for (const QString& e : {empresa1, empresa2, empresa3}) rp::installation::createCompanyDatabase(e);

        rp::DatabaseRegistry databases(rp::installation::defaultLocations(), dir.path());
        rp::Connection& retaguarda = databases.connection("RETAGUARDA");
        // One transaction covers both seeding loops, avoiding a commit for each row. It spans only
        // this connection; the company list below goes to another database.
        rp::Transaction tx(retaguarda);
        QSqlQuery cliente = prepared(
            retaguarda,
            "INSERT INTO Acadclie (CODIGO, NOME, CIDADE, VENDEDOR, PRACA, ATIVO) VALUES (?,?,?,?,?,?)");
        for (int i = 0; i < o.clientesExistentes; ++i)
            bind(cliente, {GeradorVendas::codigoCliente(i), QStringLiteral("Cliente %1").arg(i),
                           QStringLiteral("Porto Alegre"), "000001", "000001", "A"});
        QSqlQuery forma = prepared(retaguarda, "INSERT INTO Acadfpgt (CODIGO, NOME) VALUES (?,?)");
        for (int i = 0; i < o.formas; ++i)
            bind(forma, {GeradorVendas::codigoForma(i), QStringLiteral("Forma %1").arg(i)});
        tx.commit();

        rp::Connection& seletor = databases.connection("SELETOR");
        QSqlQuery dados =
            prepared(seletor, "INSERT INTO Dados (DESCRICAO, DIRETORIO1, RECEBE) VALUES (?,?,?)");
        // RECEBE decides which companies get the clients. timeBaseline() and count() name empresa1
        // and empresa3 directly, so a change to these flags must be repeated there.
        bind(dados, {"Empresa um", empresa1, "S"});
        bind(dados, {"Empresa dois", empresa2, "N"});
        bind(dados, {"Empresa tres", empresa3, "S"});
    }
    QString work() const { return QDir(dir.path()).filePath(rp::installation::defaultWorkFolder()); }
};

struct Counts {
    qint64 pedidos = 0, itens = 0, clientes = 0, copias = 0;
};

// Opens its own registry on the folder, apart from the ones the timed runs used, and is called
// after both measurements so that counting adds nothing to them.
Counts count(const QString& folder, const Installation& inst) {
    rp::DatabaseRegistry databases(rp::installation::defaultLocations(), folder);
    // The name may be a fixed one such as RECEBER or a company's folder path; the registry takes
    // both.
    auto scalar = [&](const QString& db, const char* sql) {
        QSqlQuery q(databases.connection(db).database());
        if (!q.exec(QString::fromLatin1(sql)) || !q.next()) throw std::runtime_error("count failed");
        return q.value(0).toLongLong();
    };
    Counts c;
    c.pedidos = scalar("RECEBER", "SELECT COUNT(*) FROM Pedidos");
    c.itens = scalar("RECEBER", "SELECT COUNT(*) FROM Itens");
    c.clientes = scalar("RETAGUARDA", "SELECT COUNT(*) FROM Acadclie");
    c.copias = scalar(inst.empresa1, "SELECT COUNT(*) FROM Acadclie") +
               scalar(inst.empresa3, "SELECT COUNT(*) FROM Acadclie");
    return c;
}

// The real command: the same ImportRun as "Gerar Vendas" and `gerar`.
double timeImportRun(Installation& inst, const GeradorVendas::Opcoes& o) {
    // Registry and cursors are set up before the timer starts, so the returned seconds cover run()
    // alone. The processor time taken in main() spans the whole function and includes this setup.
    rp::DatabaseRegistry databases(rp::installation::defaultLocations(), inst.dir.path());
    rp::WindowCursors tabelas(databases);
    tabelas.openAtStart();
    qint64 statuses = 0;
    rp::ImportRun run(databases, inst.work(), [&statuses](const QString&) { ++statuses; });
    QElapsedTimer timer;
    timer.start();
    if (!run.run(o.vendedor)) throw std::runtime_error("no file imported");
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The import is expected to report one status per order, so 10000 orders must give 10000
    // calls. Any other count voids the measurement.
    if (statuses != o.pedidos) throw std::runtime_error("unexpected status count");
    return seconds;
}

// Used for client fields, where an empty text is stored as NULL. Order and item texts are bound as
// they come.
QVariant orNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}
// Empty text gives an invalid QVariant, which is bound as NULL rather than 0. Text that does not
// parse ends the benchmark instead of skewing the rows.
QVariant number(const QString& text) {
    if (text.isEmpty()) return {};
    const auto v = rp::Regional::parseFloat(text);
    if (!v) throw std::runtime_error("bad number");
    return *v;
}
// Stores dates as ISO text, so 5 March 2024 becomes 2024-03-05; empty text becomes NULL.
QVariant date(const QString& text) {
    if (text.isEmpty()) return {};
    const auto v = rp::Regional::parseDate(text);
    if (!v) throw std::runtime_error("bad date");
    return v->toString(Qt::ISODate);
}

// The bare minimum: parse, convert, one prepared statement per row, one transaction per database.
double timeBaseline(Installation& inst, const QStringList& files) {
    using rp::RecordLayout;
    rp::DatabaseRegistry databases(rp::installation::defaultLocations(), inst.dir.path());
    // Unlike in timeImportRun(), the clock starts before the connections are opened, so opening
    // and preparing count towards the baseline.
    QElapsedTimer timer;
    timer.start();
    rp::Connection& receber = databases.connection("RECEBER");
    rp::Connection& retaguarda = databases.connection("RETAGUARDA");
    rp::Connection& e1 = databases.connection(inst.empresa1);
    rp::Connection& e3 = databases.connection(inst.empresa3);
    // The four transactions stay open across all files and are committed together at the end. An
    // exception on the way leaves before any commit.
    rp::Transaction t1(receber), t2(retaguarda), t3(e1), t4(e3);
    QSqlQuery pedido =
        prepared(receber,
                 "INSERT INTO Pedidos (NUMERO, SEQ, DATA, HORA, CLIENTE, NOMECLIENTE, FORMAPAGO, "
                 "VLTOTAL, TIPOPAGTO, CIFFOB, ORDEM, EMPRESA) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    QSqlQuery item =
        prepared(receber,
                 "INSERT INTO Itens (NUMERO, TRANSMISSAO, PRODUTO, DESCRICAO, QUANTIDADE, VL_UNITARIO, "
                 "PERC_DESC, VL_DESC, VL_BRUTO, VL_TOTAL, ESTOQUE, PRECO, SEQ) "
                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Finds the order by NUMERO, so its row must already have been inserted. With no match the
    // UPDATE succeeds and changes nothing.
    QSqlQuery remarks = prepared(
        receber, "UPDATE Pedidos SET OBS1=?, OBS2=?, OBS3=?, OBS4=?, OBS5=?, OBS6=? WHERE NUMERO = ?");
    const char* clientSql =
        "INSERT INTO Acadclie (CODIGO, NOME, FANTASIA, ENDERECO, BAIRRO, CIDADE, CEP, FONE, FAX, CELULAR, "
        "EMAIL, CGC, INSCRICAO, CONTATO, OBS_GERAL, UF) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // The same SQL is prepared for the back office and both receiving companies, so a single value
    // list serves all three.
    QSqlQuery clientes[3] = {prepared(retaguarda, clientSql), prepared(e1, clientSql),
                             prepared(e3, clientSql)};
    // Maximum lengths for the columns after CODIGO, index for index with RecordLayout::cliente();
    // 0 leaves OBS_GERAL uncut. The 15 entries plus the code fill the 16 placeholders. A field
    // added to the layout needs an entry here and a column in the SQL.
    const int widths[] = {50, 30, 40, 20, 35, 9, 30, 30, 20, 60, 18, 15, 30, 0, 2};

    // The zero-based file index is stored as SEQ in orders and items, so rows from the second file
    // carry 1.
    for (int seq = 0; seq < files.size(); ++seq) {
        rp::SalesFileReader reader(files[seq]);
        rp::SalesLine line;
        while (reader.next(line)) {
            const QString& b = line.body;
            if (line.type == RecordLayout::kPedido) {
                const auto& f = RecordLayout::pedido();
                bind(pedido, {RecordLayout::take(b, f[0]), double(seq), date(RecordLayout::take(b, f[1])),
                              RecordLayout::take(b, f[2]), RecordLayout::take(b, f[3]),
                              RecordLayout::take(b, f[4]).left(40), RecordLayout::take(b, f[5]),
                              number(RecordLayout::take(b, f[6])), RecordLayout::take(b, f[7]),
                              RecordLayout::take(b, f[8]), number(RecordLayout::take(b, f[9])),
                              RecordLayout::take(b, f[10])});
            } else if (line.type == RecordLayout::kItem) {
                const auto& f = RecordLayout::item();
                QVariantList v = {RecordLayout::take(b, f[0]), number(RecordLayout::take(b, f[1])),
                                  RecordLayout::take(b, f[2]), RecordLayout::take(b, f[3])};
                // Fields 4 to 9 are the six numeric columns from QUANTIDADE to VL_TOTAL. With four
                // values before and three after, the list reaches the 13 placeholders.
                for (int i = 4; i < 10; ++i) v << number(RecordLayout::take(b, f[i]));
                v << RecordLayout::take(b, f[10]) << RecordLayout::take(b, f[11]).left(1) << double(seq);
                bind(item, v);
            } else if (line.type == RecordLayout::kObservacao) {
                QVariantList v;
                for (const auto& f : RecordLayout::observacao()) v << RecordLayout::take(b, f);
                // The order number goes last because its placeholder is in the WHERE clause, after
                // the six remarks.
                v << RecordLayout::take(b, 1, 6);
                bind(remarks, v);
            } else if (line.type == RecordLayout::kCliente) {
                QVariantList v = {RecordLayout::take(b, 1, 6)};
                const auto& f = RecordLayout::cliente();
                for (int i = 0; i < f.size(); ++i) {
                    const QString s = RecordLayout::take(b, f[i]);
                    v << orNull(widths[i] > 0 ? s.left(widths[i]) : s);
                }
                // One client line writes three rows, one per database.
                for (QSqlQuery& q : clientes) bind(q, v);
            }
        }
    }
    // The commits fall inside the timed span, since writing out the data is part of the work
    // compared.
    t1.commit();
    t2.commit();
    t3.commit();
    t4.commit();
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must come before any parsing or file generation, as number() and date() read text through
    // Regional, and Brazilian numbers use a decimal comma.
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    GeradorVendas::Opcoes o;
    const QStringList args = app.arguments().mid(1);
    // Arguments are matched by position; omitted ones keep their defaults and those past the
    // fourth are ignored. Text that is not a number becomes 0, which the check below refuses for
    // orders and files but accepts for items and clients.
    int* targets[] = {&o.pedidos, &o.itensPorPedido, &o.clientes, &o.arquivos};
    for (int i = 0; i < args.size() && i < 4; ++i) *targets[i] = args[i].toInt();
    if (o.pedidos <= 0 || o.itensPorPedido < 0 || o.clientes < 0 || o.arquivos <= 0) {
        std::fprintf(stderr, "uso: bench_import [PEDIDOS [ITENS_POR_PEDIDO [CLIENTES [ARQUIVOS]]]]\n");
        return 2;
    }
    try {
        // Two installations seeded from the same options give both runs an equal start, and
        // neither sees rows written by the other.
        Installation real(o);
        Installation base(o);
        qint64 lines = 0;
        const QStringList files = GeradorVendas::escrever(real.work(), o, &lines);
        QStringList copies;
        // The files are generated once and copied before either run, so both read identical input.
        for (const QString& f : files) {
            const QString copy = QDir(base.work()).filePath(QFileInfo(f).fileName());
            if (!QFile::copy(f, copy)) throw std::runtime_error("cannot copy the sales file");
            copies << copy;
        }
        std::printf("%d pedidos x %d itens + %d clientes em %d arquivo(s): %lld linhas, 2 empresas recebem\n",
                    o.pedidos, o.itensPorPedido, o.clientes, o.arquivos, static_cast<long long>(lines));

        const long before = peakKb();
        const double cpu0 = cpuSeconds();
        const double importSeconds = timeImportRun(real, o);
        const double cpu1 = cpuSeconds();
        // Read before the baseline runs, otherwise its memory could raise the peak credited to the
        // import.
        const long afterImport = peakKb();
        const double baseSeconds = timeBaseline(base, copies);
        const double cpu2 = cpuSeconds();

        const Counts a = count(real.dir.path(), real);
        const Counts b = count(base.dir.path(), base);
        std::printf(
            "import run: %8.3f s (cpu %.3f s)  %10.0f linhas/s  pedidos %lld itens %lld clientes %lld "
            "cópias %lld\n",
            importSeconds, cpu1 - cpu0, lines / importSeconds, a.pedidos, a.itens, a.clientes, a.copias);
        std::printf(
            "baseline:   %8.3f s (cpu %.3f s)  %10.0f linhas/s  pedidos %lld itens %lld clientes %lld "
            "cópias %lld\n",
            baseSeconds, cpu2 - cpu1, lines / baseSeconds, b.pedidos, b.itens, b.clientes, b.copias);
        // Above 1 the import is slower: 3.0 s against 2.0 s prints 1.50.
        std::printf("razão import/baseline: %.2f (cpu %.2f)\n", importSeconds / baseSeconds,
                    (cpu1 - cpu0) / (cpu2 - cpu1));
        std::printf("memória máxima: %.1f MB (antes do import %.1f MB)\n", afterImport / 1024.0,
                    before / 1024.0);
        // Checked after printing, so the figures remain visible when the runs disagree and the
        // program exits with 1. Client and copy counts are printed but not compared.
        if (a.pedidos != b.pedidos || a.itens != b.itens)
            throw std::runtime_error("the two runs staged different rows");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
