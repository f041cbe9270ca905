// The fault catalogue: hostile inputs and environments, each run through the
// program on a fresh demo installation, with the outcome it must give (exit
// code and message) and the data it must leave behind. docs/reliability.md
// lists what these back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>

#include "app/installation/demodata.h"
#include "fixtures/import/salesfixture.h"
#include "support/ftpserver.h"
#include "support/program.h"
#include "support/smalldisk.h"

namespace {

// The paths of one demo installation in a temporary folder that goes away with the object.
// Building it creates only the outer folder; `iniciar` must run before the helpers below can read
// or write. The members are initialised in the order declared, so dir must stay before folder, and
// folder before ini and work.
struct Installation {
    QTemporaryDir dir;
    QString folder = dir.filePath("inst");
    QString ini = folder + "/receber-pedidos.ini";
    QString work = folder + "/trabalho";

    QString db(const QString& alias) const { return folder + "/dados/" + alias + "/banco.sqlite"; }
    // Reads the database file directly, not through the program, so a check does not depend on the
    // code it is checking.
    QVariant value(const QString& alias, const QString& sql) const {
        return rp::test::fileScalar(db(alias), sql);
    }
    int staged() const { return value("receber", "SELECT COUNT(*) FROM Pedidos").toInt(); }
    // Puts the bytes down exactly as given, for content that is not a well-formed sales file;
    // lines() below is for ordinary records.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(work + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    void lines(const QString& name, const QStringList& records) const {
        rp::test::writeSalesFile(work + "/" + name, records);
    }
    bool inWork(const QString& name) const { return QFile::exists(work + "/" + name); }
    // An imported file leaves the work folder for importados, so this tells a finished import from
    // a refused one, where inWork() holds instead.
    bool kept(const QString& name) const { return QFile::exists(work + "/importados/" + name); }
};

// One row of the catalogue. setUp runs after the installation is made and before the command;
// check runs after the outcome is compared. Either may be left empty, and the loop tests for that
// before calling.
struct Case {
    const char* name;
    std::function<void(Installation&)> setUp;
    QStringList command;
    // In this table 2 answers an argument that the command refuses, and 1 a run that fails on its
    // data or its environment.
    int exitCode;
    QString message;  // found in standard error, or in standard output when it ends well
    std::function<void(const Installation&)> check;
};

// What a failed import must leave: the file where it was, nothing staged.
void failedImportKept(const Installation& i) {
    // The name is fixed, so a case using this check must write its sales file as
    // VENDAS000123a.txt.
    EXPECT_TRUE(i.inWork("VENDAS000123a.txt"));
    EXPECT_EQ(i.staged(), 0);
    EXPECT_EQ(i.value("receber", "SELECT COUNT(*) FROM RP_LOTE").toInt(), 0);
}

// One order record as Windows-1252 bytes, one byte per character, so a byte index is also a
// character position. It has no line break; callers add "\r\n".
QByteArray pedLine(const QString& numero, const QString& data = "15/12/2026",
                   const QString& total = "40,00") {
    return rp::Windows1252::encode(rp::test::ped(numero, "000001", "000001", "1", data, total));
}

TEST(FaultCatalogue, EachCaseHasItsOutcomeAndLeavesItsData) {
    const QList<Case> cases{
        {"empty sales file",
         [](Installation& i) { i.write("VENDAS000123a.txt", {}); },
         {"gerar", "123"},
         0,
         "0 pedidos recebidos, 0 itens",
         [](const Installation& i) {
             // A file without records still counts as imported and is moved away, so the next run
             // does not meet it again.
             EXPECT_TRUE(i.kept("VENDAS000123a.txt"));
             EXPECT_EQ(i.staged(), 0);
         }},
        {"binary bytes, no line break",
         [](Installation& i) {
             // 512 rounds of the 128 values from 128 to 255 make 65,536 bytes with no CR or LF
             // among them: a single long line whose start is no known record type. It is passed
             // over without an error.
             QByteArray b;
             for (int k = 0; k < 512; ++k)
                 for (int c = 128; c < 256; ++c) b += char(c);
             i.write("VENDAS000123a.txt", b);
         },
         {"gerar", "123"},
         0,
         "0 pedidos recebidos, 0 itens",
         [](const Installation& i) { EXPECT_EQ(i.staged(), 0); }},
        {"NUL bytes inside a record",
         [](Installation& i) {
             QByteArray line = pedLine("000001");
             line[60] = '\0';  // inside the client's name
             i.write("VENDAS000123a.txt", line + "\r\n");
         },
         {"gerar", "123"},
         0,
         "1 pedido recebido, 0 itens",
         [](const Installation& i) {
             // The order must be staged with these two fields whole, so the NUL neither ends the
             // import nor spoils them.
             EXPECT_EQ(i.value("receber", "SELECT FORMAPAGO FROM Pedidos").toString(), "000001");
             EXPECT_EQ(i.value("receber", "SELECT VLTOTAL FROM Pedidos").toDouble(), 40.0);
         }},
        {"a line of 10 MB",
         [](Installation& i) {
             // The line starts as an order, so its fields are read, and the date is the first to
             // fail. The message quotes just the ten characters of that field, not the 10 MB
             // around them.
             i.write("VENDAS000123a.txt", "PED" + QByteArray(10 * 1024 * 1024, 'X') + "\r\n");
         },
         {"gerar", "123"},
         1,
         "'XXXXXXXXXX' is not a valid date\nArquivo VENDAS000123a.txt, linha 1",
         failedImportKept},
        {"a record cut short",
         [](Installation& i) { i.write("VENDAS000123a.txt", "PED000001\r\n"); },
         {"gerar", "123"},
         0,
         "1 pedido recebido, 0 itens",
         [](const Installation& i) {
             EXPECT_EQ(i.value("receber", "SELECT NUMERO FROM Pedidos").toString(), "000001");
             // A field past the end of the line is stored as no value. That differs from the ten
             // X's above, which are present but are not a date, and stop the import.
             EXPECT_TRUE(i.value("receber", "SELECT DATA FROM Pedidos").isNull());
         }},
        {"an impossible date",
         [](Installation& i) {
             i.write("VENDAS000123a.txt",
                     pedLine("000001") + "\r\n" + pedLine("000002", "31/02/2026") + "\r\n");
         },
         {"gerar", "123"},
         1,
         "'31/02/2026' is not a valid date\nArquivo VENDAS000123a.txt, linha 2",
         failedImportKept},
        {"an impossible number",
         [](Installation& i) {
             i.write("VENDAS000123a.txt", pedLine("000001", "15/12/2026", "12,3,4") + "\r\n");
         },
         {"gerar", "123"},
         1,
         "não é um valor de ponto flutuante válido para o campo 'VLTOTAL'\nArquivo VENDAS000123a.txt, linha "
         "1",
         failedImportKept},
        {"links to a device and to a pipe, and a pipe",
         [](Installation& i) {
             // Reading /dev/zero never reaches an end, and opening a pipe that has no writer
             // blocks. The program must therefore look at what a name leads to before it opens it,
             // or this case would hang.
             QFile::link("/dev/zero", i.work + "/VENDAS000123x.txt");
             // This pipe lies outside the work folder and is reached only through the link, while
             // the one ending in z stands in the folder itself.
             const QString fifo = i.dir.filePath("fila");
             ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
             QFile::link(fifo, i.work + "/VENDAS000123y.txt");
             ASSERT_EQ(::mkfifo(QFile::encodeName(i.work + "/VENDAS000123z.txt").constData(), 0600), 0);
             // An ordinary file beside the others shows that they are skipped one by one and do
             // not stop the import.
             i.lines("VENDAS000123a.txt", {rp::test::ped("000001")});
         },
         {"gerar", "123"},
         0,
         "Ignorado (não é um arquivo comum): VENDAS000123x.txt",
         [](const Installation& i) {
             EXPECT_EQ(i.staged(), 1);
             EXPECT_TRUE(i.inWork("VENDAS000123x.txt") && i.inWork("VENDAS000123z.txt"));
         }},
        {"a sales file written in UTF-8",
         [](Installation& i) {
             // In UTF-8 the name takes six bytes more than it has characters: one each for ç and
             // ã, two for each curly quote. Read as one byte per character, everything after the
             // name would stand six places too far right.
             const QString order =
                 rp::test::ped("000001").at(28, QStringLiteral("Açougue João “Ltda”").leftJustified(50));
             i.write("VENDAS000123a.txt", QString(order + "\r\n").toUtf8());
         },
         {"gerar", "123"},
         0,
         "1 pedido recebido",
         [](const Installation& i) {
             EXPECT_EQ(i.value("receber", "SELECT EMPRESA FROM Pedidos").toString(),
                       QStringLiteral("EMPRESA UM").leftJustified(40));
         }},
        {"a file of another rep named with --arquivo",
         [](Installation& i) { i.write("VENDAS000007a.txt", pedLine("000001") + "\r\n"); },
         {"gerar", "123", "--arquivo", "VENDAS000007a.txt"},
         2,
         "não é um arquivo de vendas do vendedor 000123",
         [](const Installation& i) { EXPECT_EQ(i.staged(), 0); }},
        {"a rep code of seven characters",
         {},
         {"atualizar", "1234567"},
         2,
         "Código de vendedor inválido",
         [](const Installation& i) {
             // Nothing is recorded as posted, although the code was refused with a message of its
             // own.
             EXPECT_EQ(i.value("pedidos", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 0);
         }},
        {"a damaged back-office database",
         [](Installation& i) {
             // Replaces the whole file with one repeated byte, leaving no SQLite header. The size
             // is compared afterwards to show that the program did not recreate or extend the
             // database.
             QFile db(i.db("retaguarda"));
             ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
             db.write(QByteArray(8192, '\x5a'));
         },
         {"verificar", "123"},
         1,
         "não é um banco de dados válido ou está danificado",
         [](const Installation& i) { EXPECT_EQ(QFileInfo(i.db("retaguarda")).size(), 8192); }},
        {"a settings line that cannot be read",
         [](Installation& i) {
             QFile ini(i.ini);
             ASSERT_TRUE(ini.open(QIODevice::Append));
             // Changing a setting means writing the file again, and a line that was not understood
             // could be lost in that. The command must refuse, so the check wants the new value
             // absent and this line still last.
             ini.write("linha sem sinal de igual\n");
         },
         {"configurar", "FTP", "127.0.0.9"},
         1,
         "linha sem sinal de igual",
         [](const Installation& i) {
             QFile ini(i.ini);
             ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
             const QByteArray bytes = ini.readAll();
             EXPECT_FALSE(bytes.contains("127.0.0.9"));
             EXPECT_TRUE(bytes.endsWith("linha sem sinal de igual\n"));
         }},
        {"the back-office order database missing",
         [](Installation& i) {
             // A good sales file gives the import something to do, so the failure can come only
             // from the database removed next.
             i.lines("VENDAS000123a.txt", {rp::test::ped("000001")});
             QFile::remove(i.db("pedidos"));
         },
         {"gerar", "123"},
         1,
         "dados/pedidos/banco.sqlite",
         [](const Installation& i) {
             EXPECT_TRUE(i.inWork("VENDAS000123a.txt"));
             EXPECT_FALSE(QFile::exists(i.db("pedidos")));  // never created by opening
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new installation for each row, so no case sees the files or orders of another and rows
        // can be added in any order.
        Installation inst;
        // A failure here ends the whole test, since no later outcome would mean anything without
        // an installation.
        ASSERT_EQ(rp::test::runProgram(RP_PROGRAM, {"iniciar", inst.folder, "--demo"}).code, 0);
        if (c.setUp) c.setUp(inst);
        QStringList args{"--config", inst.ini};
        // The table cannot know the temporary folder, so an argument that starts with VENDAS gets
        // the work folder put before it. A future argument with that start would be changed too.
        for (const QString& a : c.command)
            args << (a.startsWith("VENDAS") ? inst.work + "/" + a : a);  // files named by --arquivo
        const rp::test::Outcome r = rp::test::runProgram(RP_PROGRAM, args);
        EXPECT_EQ(r.code, c.exitCode) << r.err.toStdString();
        // The message is looked for as a part of the output, so rows may give just the telling
        // words.
        const QString said = QString::fromUtf8(c.exitCode == 0 ? r.out : r.err);
        EXPECT_TRUE(said.contains(c.message)) << said.toStdString();
        if (c.check) c.check(inst);
    }
}

// A write lock held by another program on the staging: the import waits for
// it, then stops with a clear message and leaves everything as it was.
TEST(FaultCatalogue, AHeldWriteLockStopsTheImportWithAClearMessage) {
    Installation inst;
    ASSERT_EQ(rp::test::runProgram(RP_PROGRAM, {"iniciar", inst.folder, "--demo"}).code, 0);
    inst.lines("VENDAS000123a.txt", {rp::test::ped("000001")});
    // Qt keeps connections under names shared by the whole process; a fresh UUID cannot clash with
    // another one.
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block makes the connection and its query go out of scope before
        // removeDatabase() below, which Qt requires: removing a connection still in use leaves its
        // queries invalid.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", name);
        holder.setDatabaseName(inst.db("receber"));
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until the first
        // write, and the import would go through.
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        const rp::test::Outcome r = rp::test::runProgram(RP_PROGRAM, {"--config", inst.ini, "gerar", "123"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains("está em uso por outro programa"))
            << r.err.toStdString();
        // Nothing was written under the lock, so this only releases it, and the staging read below
        // shows what the import itself left.
        q.exec("ROLLBACK");
        holder.close();
    }
    QSqlDatabase::removeDatabase(name);
    failedImportKept(inst);
}

// A full disk: the import and the posting stop with the reason and leave the
// staging, the files and the back office as they were.
TEST(FaultCatalogue, AFullDiskStopsImportAndPostingLosingNothing) {
    rp::test::SmallDisk disk(16384);
    // Where the small disk cannot be mounted the test is skipped with the reason, not failed.
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    // The same layout as Installation, spelled out here because the folder has to lie on the small
    // disk.
    const QString folder = disk.filePath("inst");
    const QString ini = folder + "/receber-pedidos.ini";
    const QString work = folder + "/trabalho";
    ASSERT_EQ(rp::test::runProgram(RP_PROGRAM, {"iniciar", folder, "--demo"}).code, 0);
    const QString remote = rp::DemoData::remoteDirectory(folder);
    // Sorted by name, so which file is imported first does not depend on the disk's own order.
    const QStringList files = QDir(remote).entryList({"VENDAS000123*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    // The first file is imported while there is room, which leaves orders in the staging:
    // something for the posting to attempt and for the failed import to endanger.
    ASSERT_TRUE(QFile::copy(remote + "/" + files[0], work + "/" + files[0]));
    ASSERT_EQ(rp::test::runProgram(RP_PROGRAM, {"--config", ini, "gerar", "123"}).code, 0);
    // Copied before the disk is filled, since afterwards there would be no room for it.
    ASSERT_TRUE(QFile::copy(remote + "/" + files[1], work + "/" + files[1]));
    auto value = [&](const QString& alias, const QString& sql) {
        return rp::test::fileScalar(folder + "/dados/" + alias + "/banco.sqlite", sql);
    };
    // The joined numbers show which orders are staged, so one order replaced by another would be
    // noticed where a count would not.
    const QString stagedBefore = value("receber", "SELECT group_concat(NUMERO) FROM Pedidos").toString();
    const int ordersBefore = value("pedidos", "SELECT COUNT(*) FROM Acadpedd").toInt();

    disk.fill();
    const rp::test::Outcome imported = rp::test::runProgram(RP_PROGRAM, {"--config", ini, "gerar", "123"});
    EXPECT_EQ(imported.code, 1);
    EXPECT_TRUE(imported.err.contains("banco.sqlite")) << imported.err.toStdString();
    EXPECT_TRUE(QFile::exists(work + "/" + files[1]));
    // Posting works on the orders of the first import, so it fails for want of room and not for
    // want of work.
    const rp::test::Outcome posted = rp::test::runProgram(RP_PROGRAM, {"--config", ini, "atualizar", "123"});
    EXPECT_EQ(posted.code, 1);
    EXPECT_TRUE(posted.err.contains("banco.sqlite")) << posted.err.toStdString();

    QFile::remove(disk.filePath(".enche"));  // room for the checks below to open the files
    EXPECT_EQ(value("receber", "SELECT group_concat(NUMERO) FROM Pedidos").toString(), stagedBefore);
    EXPECT_EQ(value("pedidos", "SELECT COUNT(*) FROM Acadpedd").toInt(), ordersBefore);
    // Neither the orders nor the record of what was posted may have grown, or a later posting
    // could skip an order that never arrived.
    EXPECT_EQ(value("pedidos", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), 0);
}

// Names on the server that are not plain file names are never fetched.
TEST(FaultCatalogue, HostileNamesOnTheServerAreNotFetched) {
    Installation inst;
    ASSERT_EQ(rp::test::runProgram(RP_PROGRAM, {"iniciar", inst.folder, "--demo"}).code, 0);
    const QString remote = rp::DemoData::remoteDirectory(inst.folder);
    // The demo's own sales files go first, so that a count of 0 received speaks only of the names
    // below.
    for (const QString& name : QDir(remote).entryList(QDir::Files)) QFile::remove(remote + "/" + name);
    for (const char* name : {"VENDAS000123\\..\\evil.txt", "VENDAS000123:evil.txt"}) {
        QFile f(remote + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PED\r\n");
    }
    // The server must be started and its port stored in the settings before `receber` runs, as the
    // installation is set up with another.
    rp::test::FtpServer server(rp::DemoData::ftpRoot(inst.folder));
    server.start();
    const QStringList config{"--config", inst.ini, "configurar"};
    ASSERT_EQ(
        rp::test::runProgram(RP_PROGRAM, config + QStringList{"PORTA", QString::number(server.port())}).code,
        0);
    ASSERT_EQ(
        rp::test::runProgram(RP_PROGRAM, config + QStringList{"USUARIO", rp::test::FtpServer::kUser}).code,
        0);
    // The password is not on the command line: it is handed over as input, ended by a line break.
    ASSERT_EQ(rp::test::runProgram(RP_PROGRAM, config + QStringList{"SENHA"},
                                   QByteArray(rp::test::FtpServer::kPassword) + "\n")
                  .code,
              0);
    const rp::test::Outcome r = rp::test::runProgram(RP_PROGRAM, {"--config", inst.ini, "receber", "123"});
    // Passing over such names is not a failure: the run ends well and reports 0 files.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.out).contains("0 Arquivo(s) Recebido(s) com Sucesso!"));
    // Hidden files are counted too, so a partial download under a dotted name would also show.
    EXPECT_EQ(QDir(inst.work).entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(QDir(inst.folder).entryList({"*evil*"}, QDir::Files).size(), 0);
}

}  // namespace
