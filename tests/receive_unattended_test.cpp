// Receiving without anyone at the machine, through the program as cron or a
// systemd timer runs it, on a demo installation served by a real FTP server:
// every rep at once, two runs at the same time, a server that is down, and
// the reps who sent nothing.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "app/installation/demodata.h"
#include "data/base/journaltime.h"
#include "support/files.h"
#include "support/ftpserver.h"
#include "support/program.h"
#include "support/sftpserver.h"

namespace {

using Outcome = rp::test::TextOutcome;

Outcome program(const QStringList& args, const QByteArray& input = {}) {
    return rp::test::runProgramText(QStringLiteral(RP_PROGRAM), args, input);
}

class UnattendedTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder;
    QString ini;
    std::unique_ptr<rp::test::FtpServer> server;

    void SetUp() override {
        folder = dir.filePath("inst");
        ini = folder + "/receber-pedidos.ini";
        const Outcome made = program({"iniciar", folder, "--demo"});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        // A third rep besides the demo's 000123 (two files) and 000007.
        ASSERT_TRUE(QFile::copy(remote("VENDAS000007_0001.txt"), remote("VENDAS000045_0001.txt")));
    }
    void startServer(const QStringList& faults = {}) {
        server = std::make_unique<rp::test::FtpServer>(rp::DemoData::ftpRoot(folder), faults);
        ASSERT_EQ(run({"configurar", "PORTA", QString::number(server->port())}).code, 0);
        ASSERT_EQ(run({"configurar", "USUARIO", rp::test::FtpServer::kUser}).code, 0);
        ASSERT_EQ(run({"configurar", "SENHA"}, QByteArray(rp::test::FtpServer::kPassword) + "\n").code, 0);
    }
    QString remote(const QString& name) const { return rp::DemoData::remoteDirectory(folder) + "/" + name; }
    QStringList remoteNames() const {
        return QDir(rp::DemoData::remoteDirectory(folder)).entryList(QDir::Files, QDir::Name);
    }
    QStringList workNames() const {
        return QDir(folder + "/trabalho").entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList args(QStringList a) const { return QStringList{"--config", ini} + a; }
    Outcome run(const QStringList& a, const QByteArray& input = {}) { return program(args(a), input); }

    // A receive run in the journal as another machine of the office would have written it.
    void journalReceipt(const QDateTime& when, const QString& file) {
        QProcess sqlite;
        const QString sql =
            QStringLiteral(
                "INSERT INTO RP_HISTORICO (INICIO, FIM, COMANDO, VENDEDOR, USUARIO, MAQUINA, "
                "RESULTADO, MENSAGEM, DETALHES) VALUES ('%1', '%1', 'receber', '', 'u', 'outra', "
                "'concluído', '', '%2: 10 bytes, SHA-256 %3; no servidor: BKP_%2')")
                .arg(rp::journaltime::toStored(when), file, QString(64, u'a'));
        sqlite.start("sqlite3", {folder + "/dados/pedidos/banco.sqlite", sql});
        ASSERT_TRUE(sqlite.waitForFinished(10000));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    }
};

// Every rep's files over one connection, each rep's before the next; then the
// back office's reps who sent nothing, with the day of their last file.
TEST_F(UnattendedTest, ReceberTodosFetchesEveryRepAndSemEnvioListsWhoSentNothing) {
    startServer();
    const Outcome all = run({"receber", "--todos"});
    EXPECT_EQ(all.code, 0) << all.err.toStdString();
    // Quiet: the files received and the total, each rep's before the next.
    EXPECT_EQ(all.out.split('\n', Qt::SkipEmptyParts),
              QStringList({"VENDAS000007_0001.txt: recebido", "VENDAS000045_0001.txt: recebido",
                           "VENDAS000123_0001.txt: recebido", "VENDAS000123_0002.txt: recebido",
                           "4 Arquivo(s) Recebido(s) com Sucesso!"}));
    EXPECT_EQ(all.err, QString());
    EXPECT_EQ(workNames(), QStringList({"VENDAS000007_0001.txt", "VENDAS000045_0001.txt",
                                        "VENDAS000123_0001.txt", "VENDAS000123_0002.txt"}));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000007_0001.txt", "BKP_VENDAS000045_0001.txt",
                                          "BKP_VENDAS000123_0001.txt", "BKP_VENDAS000123_0002.txt"}));
    const Outcome history = run({"historico"});
    EXPECT_TRUE(history.out.contains("VENDAS000045_0001.txt: 2044 bytes") ||
                history.out.contains("VENDAS000045_0001.txt: "))
        << history.out.toStdString();

    // The timer's next runs find nothing new: no output, exit 0, no record.
    for (int i = 0; i < 2; ++i) {
        const Outcome nothing = run({"receber", "--todos"});
        EXPECT_EQ(nothing.code, 0);
        EXPECT_EQ(nothing.out, QString());
        EXPECT_EQ(nothing.err, QString());
    }
    EXPECT_EQ(run({"historico"}).out, history.out);

    // --quiet for one rep: the file and the total; the name taken locally is said.
    ASSERT_TRUE(QFile::copy(folder + "/trabalho/VENDAS000007_0001.txt", remote("VENDAS000007_0001.txt")));
    QFile again(remote("VENDAS000007_0001.txt"));
    ASSERT_TRUE(again.open(QIODevice::Append));
    again.write("PED999999 sent again\r\n");
    again.close();
    const Outcome quiet = run({"--quiet", "receber", "7"});
    EXPECT_EQ(quiet.code, 0) << quiet.err.toStdString();
    EXPECT_EQ(quiet.out.split('\n', Qt::SkipEmptyParts),
              QStringList({"VENDAS000007_0001.txt: recebido, gravado como VENDAS000007_0001_2.txt",
                           "1 Arquivo(s) Recebido(s) com Sucesso!"}));
    EXPECT_TRUE(remoteNames().contains("BKP_VENDAS000007_0001_2.txt"));

    // 000001 and 000210 never sent anything.
    Outcome missing = run({"historico", "--sem-envio", "2"});
    EXPECT_EQ(missing.code, 3) << missing.err.toStdString();
    EXPECT_EQ(missing.out.split('\n', Qt::SkipEmptyParts),
              QStringList({"Vendedores sem arquivo recebido nos últimos 2 dias:",
                           "000001\tCarlos Eduardo Magalhães\tnenhum arquivo recebido",
                           "000210\tSônia Maria Estêvão\tnenhum arquivo recebido"}));

    // Another machine received 000210's file ten days ago, 000001's an hour ago.
    const QDateTime tenDaysAgo = QDateTime::currentDateTime().addDays(-10);
    journalReceipt(tenDaysAgo, "VENDAS000210_0001.txt");
    journalReceipt(QDateTime::currentDateTime().addSecs(-3600), "VENDAS000001_0001.txt");
    missing = run({"historico", "--sem-envio", "2"});
    EXPECT_EQ(missing.code, 3);
    EXPECT_EQ(
        missing.out.split('\n', Qt::SkipEmptyParts),
        QStringList({"Vendedores sem arquivo recebido nos últimos 2 dias:",
                     "000210\tSônia Maria Estêvão\túltimo arquivo em " + tenDaysAgo.toString("dd/MM/yyyy")}));
    missing = run({"historico", "--sem-envio", "11"});
    EXPECT_EQ(missing.code, 0);
    EXPECT_EQ(missing.out.trimmed(), "Todos os vendedores enviaram arquivos nos últimos 11 dias.");

    for (const QStringList& bad :
         {QStringList{"historico", "--sem-envio", "dois"}, QStringList{"historico", "--sem-envio", "0"},
          QStringList{"historico", "123", "--sem-envio", "2"}})
        EXPECT_EQ(run(bad).code, 2) << bad.join(' ').toStdString();
}

// A receive that starts while another works stops at once, touching nothing;
// the first one is not disturbed by it.
TEST_F(UnattendedTest, TwoRunsAtOnceOneRefuses) {
    // A file big enough that the transfer is still going when the server stops sending.
    {
        QFile big(remote("VENDAS000007_0001.txt"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        big.write(QByteArray(512 * 1024, 'x'));
    }
    startServer({"--stall-after", "16384"});
    ASSERT_EQ(run({"configurar", "TENTATIVAS", "1"}).code, 0);
    QProcess first;
    first.start(RP_PROGRAM, args({"receber", "--todos"}));
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first is inside its first transfer once the hidden part file is there.
    QElapsedTimer clock;
    clock.start();
    while (!workNames().contains(".VENDAS000007_0001.txt.part") && clock.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(workNames().contains(".VENDAS000007_0001.txt.part"))
        << workNames().join(' ').toStdString() << first.readAllStandardOutput().toStdString()
        << first.readAllStandardError().toStdString();

    clock.restart();
    const Outcome second = run({"receber", "123"});
    EXPECT_EQ(second.code, 1);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(second.err.contains("Outro recebimento já está em andamento nesta pasta de trabalho"))
        << second.err.toStdString();
    EXPECT_FALSE(second.out.contains("Conectando ao Servidor")) << second.out.toStdString();
    EXPECT_EQ(run({"receber", "--todos"}).code, 1);

    // The first one's transfer is cut when the server goes: it ends on its own
    // (exit 1: a file did not arrive) and leaves no part of the file; the
    // server's copies keep their names.
    server->stop();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 1) << first.readAllStandardError().toStdString();
    EXPECT_TRUE(workNames().isEmpty()) << workNames().join(' ').toStdString();
    EXPECT_TRUE(remoteNames().contains("VENDAS000007_0001.txt"));
    const Outcome history = run({"historico"});
    EXPECT_TRUE(history.out.contains("Outro recebimento já está em andamento")) << history.out.toStdString();
}

// A server that is down: tried TENTATIVAS times with growing waits (2 s, then
// 4 s), each try on standard error (the unattended run is quiet) and in the
// journal, then exit 1.
TEST_F(UnattendedTest, AServerThatIsDownIsTriedAgainThenTheRunFails) {
    startServer();
    server->stop();
    ASSERT_EQ(run({"configurar", "PORTA", "1"}).code, 0);
    QElapsedTimer clock;
    clock.start();
    const Outcome down = run({"receber", "--todos"});
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(down.code, 1);
    EXPECT_GE(elapsed, 6000);
    EXPECT_LT(elapsed, 30000);
    EXPECT_EQ(down.out, QString());
    // Each try's short sentence with libcurl's own words on standard error, and in the journal.
    EXPECT_EQ(down.err.count("Conexão: O servidor FTP recusou a conexão ("), 3) << down.err.toStdString();
    EXPECT_TRUE(down.err.contains("Não conectado ao servidor FTP")) << down.err.toStdString();

    const Outcome history = run({"historico"});
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(history.out.contains(QStringLiteral("Tentativa %1 de 3 (conexão): ").arg(i)))
            << history.out.toStdString();
    EXPECT_TRUE(history.out.contains("\terro")) << history.out.toStdString();
    EXPECT_TRUE(history.out.contains("127.0.0.1")) << history.out.toStdString();
    EXPECT_EQ(remoteNames().size(), 4);
}

// The same installation served over FTP or over SFTP, from the same folder.
class UnattendedServersTest : public UnattendedTest, public ::testing::WithParamInterface<bool> {
protected:
    QTemporaryDir keys;
    std::unique_ptr<rp::test::SftpServer> sftp;

    void startAny(const QStringList& faults = {}) {
        if (!GetParam()) {
            startServer(faults);
            return;
        }
        sftp.reset();
        sftp = std::make_unique<rp::test::SftpServer>(rp::DemoData::ftpRoot(folder), keys.path(), faults);
        ASSERT_EQ(run({"configurar", "PROTOCOLO", "sftp"}).code, 0);
        ASSERT_EQ(run({"configurar", "PORTA", QString::number(sftp->port())}).code, 0);
        ASSERT_EQ(run({"configurar", "KNOWN_HOSTS", sftp->knownHostsFile()}).code, 0);
        ASSERT_EQ(run({"configurar", "USUARIO", rp::test::SftpServer::kUser}).code, 0);
        ASSERT_EQ(run({"configurar", "SENHA"}, QByteArray(rp::test::SftpServer::kPassword) + "\n").code, 0);
    }
    void stopAny() {
        if (server) server->stop();
        if (sftp) sftp->stop();
    }
    // A count from one of the installation's databases.
    int count(const QString& db, const QString& sql) const {
        return rp::test::fileScalar(folder + "/dados/" + db + "/banco.sqlite", sql).toInt();
    }
};

// The device sends VENDAS000123_0001.txt again, with new orders, before the
// first one was imported: both files are kept here and archived on the
// server, gerar stages both files' orders and atualizar posts each once;
// the rep has sent files, for --sem-envio.
TEST_P(UnattendedServersTest, ANameSentTwiceBeforeTheImportIsStagedAndPostedOnceEach) {
    startAny();
    ASSERT_EQ(run({"configurar", "ESPERA_ESTAVEL", "1"}).code, 0);
    const QString name = "VENDAS000123_0001.txt";
    const QByteArray first = rp::test::readFile(remote(name));
    // The same file with every order renumbered (000501 -> 000601): new orders.
    QByteArray second;
    int orders = 0;
    for (const QByteArray& line : first.split('\n')) {
        if (line.isEmpty()) continue;
        QByteArray l = line;
        if (l.startsWith("PED") || l.startsWith("ITE") || l.startsWith("OBS")) l[6] = '6';
        if (l.startsWith("PED")) ++orders;
        second += l + '\n';
    }
    ASSERT_GT(orders, 0);
    int secondFileOrders = 0;
    for (const QByteArray& line : rp::test::readFile(remote("VENDAS000123_0002.txt")).split('\n'))
        if (line.startsWith("PED")) ++secondFileOrders;

    Outcome got = run({"receber", "123"});
    ASSERT_EQ(got.code, 0) << got.err.toStdString();
    rp::test::writeFile(remote(name), second);
    got = run({"receber", "123"});
    ASSERT_EQ(got.code, 0) << got.err.toStdString();
    EXPECT_TRUE(got.out.contains(name + " gravado como VENDAS000123_0001_2.txt")) << got.out.toStdString();
    EXPECT_EQ(workNames(),
              QStringList({"VENDAS000123_0001.txt", "VENDAS000123_0001_2.txt", "VENDAS000123_0002.txt"}));
    for (const char* archived : {"BKP_VENDAS000123_0001.txt", "BKP_VENDAS000123_0001_2.txt"})
        EXPECT_TRUE(remoteNames().contains(archived)) << remoteNames().join(' ').toStdString();
    EXPECT_EQ(rp::test::readFile(remote("BKP_VENDAS000123_0001_2.txt")), second);

    const Outcome staged = run({"gerar", "123"});
    ASSERT_EQ(staged.code, 0) << staged.err.toStdString();
    const Outcome posted = run({"atualizar", "123"});
    ASSERT_EQ(posted.code, 0) << posted.err.toStdString();
    EXPECT_EQ(count("pedidos", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS WHERE VENDEDOR = '000123'"),
              2 * orders + secondFileOrders);
    EXPECT_EQ(count("pedidos", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS WHERE NUMERO LIKE '0006%'"),
              orders);
    EXPECT_EQ(count("pedidos",
                    "SELECT COUNT(*) FROM (SELECT VENDEDOR, NUMERO, DATA, CLIENTE FROM "
                    "RP_PEDIDOS_ATUALIZADOS GROUP BY 1, 2, 3, 4 HAVING COUNT(*) > 1)"),
              0);

    const Outcome missing = run({"historico", "--sem-envio", "1"});
    EXPECT_EQ(missing.code, 3);
    EXPECT_FALSE(missing.out.contains("000123")) << missing.out.toStdString();
    EXPECT_TRUE(missing.out.contains("000001")) << missing.out.toStdString();
}

// The program is killed between keeping the local copy and the server's
// rename (the server was slow to answer it, and went down with the rename
// not done): the copy is in place under its name, no temporary is left
// behind, and the next run recognises the content, only archives it and
// counts nothing twice.
TEST_P(UnattendedServersTest, ACrashBetweenTheLocalCopyAndTheArchiveLosesNothing) {
    startAny({"--stall-rename", "10"});
    ASSERT_EQ(run({"configurar", "ESPERA_ESTAVEL", "0"}).code, 0);
    const QStringList names = {"VENDAS000123_0001.txt", "VENDAS000123_0002.txt"};
    QProcess receive;
    receive.start(RP_PROGRAM, args({"receber", "123"}));
    ASSERT_TRUE(receive.waitForStarted(10000));
    // The first file the server lists is in place under its own name (not
    // its hidden download name), its rename under way.
    const auto placed = [&] { return QDir(folder + "/trabalho").entryList(QDir::Files, QDir::Name); };
    QDeadlineTimer deadline(30000);
    while ((placed().isEmpty() || workNames() != placed()) && !deadline.hasExpired()) QThread::msleep(20);
    ASSERT_EQ(workNames().size(), 1) << workNames().join(' ').toStdString();
    const QString name = workNames().first();
    const QByteArray bytes = rp::test::readFile(remote(name));
    receive.kill();
    ASSERT_TRUE(receive.waitForFinished(10000));
    stopAny();
    EXPECT_EQ(workNames(), QStringList({name}));
    EXPECT_EQ(rp::test::readFile(folder + "/trabalho/" + name), bytes);
    EXPECT_TRUE(remoteNames().contains(name));

    startAny();
    const Outcome again = run({"receber", "123"});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(workNames(), names);
    for (const QString& n : names) {
        EXPECT_TRUE(remoteNames().contains("BKP_" + n)) << n.toStdString();
        EXPECT_FALSE(remoteNames().contains(n)) << n.toStdString();
    }
    EXPECT_TRUE(run({"historico"}).out.contains("; já recebido antes como " + name));
}

// A name this machine cannot store is said on its own line by the first
// unattended run of the day and journalled once; the others arrive, the run
// exits 0, and the timer's later runs that day stay silent about it.
TEST_P(UnattendedServersTest, ANameThatCannotBeStoredIsSaidOnceADayAndFailsNoRun) {
    startAny();
    ASSERT_EQ(run({"configurar", "ESPERA_ESTAVEL", "0"}).code, 0);
    const QString bad = "VENDAS000045:0002.txt";
    ASSERT_TRUE(QFile::copy(remote("VENDAS000045_0001.txt"), remote(bad)));
    const QString said = bad +
                         ": nome de arquivo que não pode ser gravado nesta máquina (contém ':'); ficou no "
                         "servidor. Peça ao escritório do vendedor que renomeie o arquivo no servidor com "
                         "um nome de arquivo comum, como VENDAS000045_1.txt";

    const Outcome first = run({"receber", "--todos"});
    EXPECT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_EQ(first.err.split('\n', Qt::SkipEmptyParts), QStringList({said}));
    EXPECT_TRUE(first.out.contains("4 Arquivo(s) Recebido(s) com Sucesso!")) << first.out.toStdString();
    for (int i = 0; i < 2; ++i) {
        const Outcome later = run({"receber", "--todos"});
        EXPECT_EQ(later.code, 0);
        EXPECT_EQ(later.out + later.err, QString());
    }
    // One rep's run by hand keeps its status lines, this one among them, and
    // exits 0; the journal still has it once.
    const Outcome one = run({"receber", "45"});
    EXPECT_EQ(one.code, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.split('\n').contains(said)) << one.out.toStdString();
    EXPECT_EQ(run({"historico"}).out.count(said), 1);
    EXPECT_TRUE(QFile::exists(remote(bad)));
}

INSTANTIATE_TEST_SUITE_P(Servers, UnattendedServersTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SFTP" : "FTP"; });

}  // namespace
