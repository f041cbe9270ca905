// "receber VENDEDOR" on the command line: status lines on standard output,
// errors on standard error, exit 0 / 1 / 2.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/cli/cli.h"
#include "app/installation/settings.h"
#include "data/backend/databases.h"
#include "support/ftpserver.h"

using rp::test::FtpServer;

namespace {

// Captures in memory what a command prints, so a test can compare it as text. Each test builds its
// context after the ini is ready, because the constructor opens its own Settings on that path. The
// journal pointer is null unless a test sets one.
class Context : public rp::cli::Context {
public:
    explicit Context(const QString& ini) : settings_(ini), out_(&outText_), err_(&errText_) {}
    rp::Settings& settings() override { return settings_; }
    // Throwing turns an unexpected request for tables into a test failure instead of a silent
    // dependency of the command.
    rp::WindowCursors& tabelas() override { throw std::logic_error("receber needs no tables"); }
    rp::DatabaseRegistry* journalDatabases() override { return journal_; }
    void setJournal(rp::DatabaseRegistry* journal) { journal_ = journal; }
    QTextStream& out() override { return out_; }
    QTextStream& err() override { return err_; }

    // Flushes first, so text still held by the stream reaches the string. Blank lines are dropped,
    // which also removes the empty piece after a final newline: "a\nb\n" gives two entries, not
    // three.
    QStringList outLines() {
        out_.flush();
        return outText_.split(u'\n', Qt::SkipEmptyParts);
    }
    QString errText() {
        err_.flush();
        return errText_;
    }

private:
    rp::Settings settings_;
    // Borrowed, not owned: the registry given to setJournal must outlive the command run.
    rp::DatabaseRegistry* journal_ = nullptr;
    // Both strings are declared ahead of the streams that write into them. Members are built in
    // this order and destroyed in reverse, so neither stream ever points at a dead string.
    QString outText_;
    QString errText_;
    QTextStream out_;
    QTextStream err_;
};

// Gives each test two temporary folders, one served over FTP and one acting as the installation,
// plus an ini that joins them.
class ReceiveCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(install_.isValid());
        ASSERT_TRUE(QDir(home_.path()).mkdir("vendas"));
        ASSERT_TRUE(QDir(install_.path()).mkdir("trabalho"));
        QFile ini(iniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Geral]\nPASTA=trabalho\n");
        // Closed before Settings opens the same path, so the bytes are on disk by then.
        ini.close();

        // The server must be running before the ini is filled, since PORTA is taken from the live
        // object.
        server_ = std::make_unique<FtpServer>(home_.path());
        rp::Settings settings(iniPath());
        settings.setConexao("FTP", "127.0.0.1");
        settings.setConexao("PORTA", QString::number(server_->port()));
        settings.setConexao("USUARIO", FtpServer::kUser);
        settings.setConexao("DIRETORIO", "/vendas");
        settings.setSenha(FtpServer::kPassword);
    }

    QString iniPath() const { return install_.filePath("receber-pedidos.ini"); }
    QString workFile(const QString& name) const { return install_.filePath("trabalho/" + name); }
    QString remoteFile(const QString& name) const { return home_.filePath("vendas/" + name); }

    QTemporaryDir home_;
    QTemporaryDir install_;
    // Declared after home_, so it is destroyed first and the server goes away before the folder it
    // serves is deleted.
    std::unique_ptr<FtpServer> server_;
};

TEST_F(ReceiveCliTest, ReceivesIntoTheWorkFolderAndPrintsEachStatus) {
    QFile remote(remoteFile("VENDAS000012.txt"));
    ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
    remote.write("PED\r\n");
    remote.close();

    Context ctx(iniPath());
    EXPECT_EQ(rp::cli::runCommand(ctx, "receber", {"12"}), 0) << ctx.errText().toStdString();
    // The whole list is compared, so order and wording both count. The argument "12" is padded to
    // six digits, which gives "Vendedor: 000012" and the file VENDAS000012.txt.
    EXPECT_EQ(ctx.outLines(),
              QStringList({"Vendedor: 000012", "Conectando ao Servidor",
                           "Aguardando 3 s: conferindo se os arquivos terminaram de chegar ao servidor",
                           "Baixando VENDAS000012.txt", "1 Arquivo(s) Recebido(s) com Sucesso!"}))
        << ctx.outLines().join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(workFile("VENDAS000012.txt")));
    // After a successful download the server's copy remains, under a BKP_ prefix.
    EXPECT_TRUE(QFile::exists(remoteFile("BKP_VENDAS000012.txt")));
}

TEST_F(ReceiveCliTest, ErrorsGoToStandardErrorWithExitCodeOne) {
    // Overwrites the folder stored by SetUp, ahead of the context that will read it.
    rp::Settings(iniPath()).setConexao("DIRETORIO", "/nao-existe");
    Context ctx(iniPath());
    EXPECT_EQ(rp::cli::runCommand(ctx, "receber", {"000123"}), 1);
    // The run stops after the connection status: no waiting, download or summary line follows on
    // standard output.
    EXPECT_EQ(ctx.outLines(), QStringList({"Vendedor: 000123", "Conectando ao Servidor"}));
    // The sentence, and the server's own reply behind it.
    EXPECT_TRUE(ctx.errText().contains("Diretório não encontrado no servidor FTP"))
        << ctx.errText().toStdString();
    EXPECT_TRUE(ctx.errText().contains("No such file or directory")) << ctx.errText().toStdString();
}

// A file that did not arrive is named after the count, its reason goes to
// standard error, and the command fails for a script to see.
TEST_F(ReceiveCliTest, AFailedFileIsNamedAndTheExitCodeIsOne) {
    for (const char* name : {"VENDAS000012.txt", "VENDAS000012_2.txt"}) {
        // Scoped to the loop body, so each file is closed, and its bytes written out, before the
        // command runs.
        QFile remote(remoteFile(name));
        ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
        remote.write("PED\r\n");
    }
    // The new server is constructed before the assignment destroys the old one, so it cannot share
    // the old port. PORTA therefore has to be stored again.
    server_ = std::make_unique<FtpServer>(home_.path(), QStringList{"--refuse-retr", "VENDAS000012_2.txt"});
    rp::Settings(iniPath()).setConexao("PORTA", QString::number(server_->port()));

    Context ctx(iniPath());
    EXPECT_EQ(rp::cli::runCommand(ctx, "receber", {"12"}), 1);
    // value() yields an empty string for an index outside the list, so a run that printed nothing
    // fails the comparison instead of reading out of bounds.
    EXPECT_EQ(ctx.outLines().value(ctx.outLines().size() - 1),
              "1 Arquivo(s) Recebido(s) com Sucesso! 1 com erro: VENDAS000012_2.txt");
    EXPECT_TRUE(ctx.errText().contains("VENDAS000012_2.txt: Transfer refused."))
        << ctx.errText().toStdString();
    EXPECT_TRUE(QFile::exists(workFile("VENDAS000012.txt")));
    EXPECT_FALSE(QFile::exists(workFile("VENDAS000012_2.txt")));
}

// A run journal that cannot be written fails no receive: the files arrive,
// the exit code is the run's own, and the warning is the last thing said on
// standard error, after the server's words behind a failed file.
TEST_F(ReceiveCliTest, AJournalThatCannotBeWrittenIsSaidLastAndFailsNoRun) {
    // One run of the loop: code is the expected exit code and summary the expected last line on
    // standard output. With one of two files refused, the summary counts 1 received and 1 failed.
    struct Case {
        const char* name;
        bool refuseOne;
        int code;
        const char* summary;
    };
    rp::Settings(iniPath()).setConexao("ESPERA_ESTAVEL", "0");
    for (const Case& c : {Case{"all_arrive", false, 0, "2 Arquivo(s) Recebido(s) com Sucesso!"},
                          Case{"one_refused", true, 1,
                               "1 Arquivo(s) Recebido(s) com Sucesso! 1 com erro: VENDAS000012_2.txt"}}) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"VENDAS000012.txt", "VENDAS000012_2.txt"}) {
            // Both cases share the same folders. Without this cleanup, files received in the first
            // case would satisfy the existence check in the second. On the first pass there is
            // nothing to remove, and the false result is ignored.
            QFile::remove(workFile(name));
            QFile::remove(remoteFile(QStringLiteral("BKP_") + name));
            QFile remote(remoteFile(name));
            ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
            remote.write("PED\r\n");
        }
        server_ = std::make_unique<FtpServer>(
            home_.path(), c.refuseOne ? QStringList{"--refuse-retr", "VENDAS000012_2.txt"} : QStringList{});
        rp::Settings(iniPath()).setConexao("PORTA", QString::number(server_->port()));
        // PEDIDOS names a folder without a database: the record cannot be written.
        QTemporaryDir empty;
        // Declared after the folder it names and before the context that borrows it, so
        // destruction runs context, registry, folder.
        rp::DatabaseRegistry journal({{QStringLiteral("PEDIDOS"), empty.path()}}, empty.path());

        Context ctx(iniPath());
        ctx.setJournal(&journal);
        EXPECT_EQ(rp::cli::runCommand(ctx, "receber", {"12"}), c.code) << ctx.errText().toStdString();
        EXPECT_TRUE(QFile::exists(workFile("VENDAS000012.txt")));
        EXPECT_EQ(ctx.outLines().value(ctx.outLines().size() - 1), c.summary)
            << ctx.outLines().join('\n').toStdString();
        const QStringList errLines = ctx.errText().split(u'\n', Qt::SkipEmptyParts);
        // Must be an ASSERT: last() on an empty list is invalid, so the test has to stop here.
        ASSERT_FALSE(errLines.isEmpty());
        EXPECT_TRUE(errLines.last().startsWith("Histórico não gravado: ")) << ctx.errText().toStdString();
        // Together with the check above, this pins the warning as both last and said once.
        EXPECT_EQ(errLines.filter("Histórico não gravado").size(), 1) << ctx.errText().toStdString();
        if (c.refuseOne) {
            // As the journal warning is already known to be the last line, finding the server's
            // reply here also proves that it came earlier.
            EXPECT_TRUE(ctx.errText().contains("VENDAS000012_2.txt: Transfer refused."))
                << ctx.errText().toStdString();
        }
    }
}

TEST_F(ReceiveCliTest, EmptyCodeAndBadUsage) {
    {
        Context ctx(iniPath());
        // One argument is present, so the count is right, but its value is empty. That earns its
        // own message ahead of the usage text, and exit code 2 instead of the 1 of a failed run.
        EXPECT_EQ(rp::cli::runCommand(ctx, "receber", {""}), 2);
        EXPECT_TRUE(ctx.outLines().isEmpty());
        EXPECT_TRUE(ctx.errText().startsWith("Vendedor Não Informado!\nUso: "))
            << ctx.errText().toStdString();
    }
    // Too few and too many arguments: both are refused before any status line is printed. A fresh
    // context per pass keeps the first pass's text out of the second's checks.
    for (const QStringList& args : {QStringList{}, QStringList{"1", "2"}}) {
        Context ctx(iniPath());
        EXPECT_EQ(rp::cli::runCommand(ctx, "receber", args), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(ctx.outLines().isEmpty());
        EXPECT_TRUE(ctx.errText().contains("receber VENDEDOR"));
    }
}

}  // namespace
