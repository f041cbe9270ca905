// The command line's progress line: on a terminal, one line on standard error
// rewritten in place and cleared at the end; through a pipe, nothing at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "app/installation/demodata.h"
#include "support/ftpserver.h"
#include "support/program.h"

namespace {

using rp::test::Outcome;

// A demo installation whose rep 000123 has two sales files on its own FTP server.
class Installation {
public:
    explicit Installation(const QString& folder) : folder_(folder) {
        const Outcome made = rp::test::runProgram(QStringLiteral(RP_PROGRAM), {"iniciar", folder_, "--demo"});
        if (made.code != 0) throw std::runtime_error("iniciar --demo: " + made.err.toStdString());
        server_ = std::make_unique<rp::test::FtpServer>(rp::DemoData::ftpRoot(folder_));
        configurar({"PORTA", QString::number(server_->port())});
        configurar({"USUARIO", rp::test::FtpServer::kUser});
        configurar({"SENHA"}, QByteArray(rp::test::FtpServer::kPassword) + "\n");
    }
    QStringList command(const QStringList& args) const {
        return QStringList{"--config", folder_ + "/receber-pedidos.ini"} + args;
    }

private:
    void configurar(const QStringList& args, const QByteArray& input = {}) {
        const Outcome r = rp::test::runProgram(QStringLiteral(RP_PROGRAM),
                                               command(QStringList{"configurar"} + args), input);
        if (r.code != 0) throw std::runtime_error("configurar: " + r.err.toStdString());
    }

    QString folder_;
    std::unique_ptr<rp::test::FtpServer> server_;
};

// receber, gerar and atualizar one after the other on three equal
// installations, the first with standard error to a pipe, the second with it
// on a terminal, the third on a terminal that takes no escape codes
// (TERM=dumb). Only the second gets the progress, and standard output is the
// same every way, with one line per file received.
TEST(ProgressLineTest, OnATerminalOnlyAndClearedAtTheEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Installation piped(dir.filePath("piped"));
    const Installation onTerminal(dir.filePath("terminal"));
    const Installation onDumbTerminal(dir.filePath("dumb"));

    const struct {
        const char* command;
        const char* step;  // how the progress line begins
    } cases[] = {
        {"receber", "\rBaixando VENDAS000123_0001.txt: "},
        {"gerar", "\rLendo VENDAS000123_0001.txt"},
        {"atualizar", "\rAtualizando os pedidos: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QStringList args{c.command, "123"};
        const Outcome toPipe = rp::test::runProgram(QStringLiteral(RP_PROGRAM), piped.command(args));
        ASSERT_EQ(toPipe.code, 0) << toPipe.err.toStdString();
        EXPECT_EQ(toPipe.err, QByteArray());  // not a byte of progress
        EXPECT_FALSE(toPipe.out.contains('\r'));

        const Outcome toTerminal =
            rp::test::runProgramOnTerminal(QStringLiteral(RP_PROGRAM), onTerminal.command(args));
        ASSERT_EQ(toTerminal.code, 0) << toTerminal.err.toStdString();
        const QByteArray& line = toTerminal.err;
        EXPECT_TRUE(line.startsWith(c.step)) << line.toStdString();
        // Rewritten in place: never a new line, and erased at the end.
        EXPECT_FALSE(line.contains('\n')) << line.toStdString();
        EXPECT_TRUE(line.endsWith("\r\x1b[K")) << line.toStdString();
        EXPECT_EQ(toTerminal.out, toPipe.out);

        const Outcome toDumb = rp::test::runProgramOnTerminal(
            QStringLiteral(RP_PROGRAM), onDumbTerminal.command(args), 120000, {"TERM=dumb"});
        ASSERT_EQ(toDumb.code, 0) << toDumb.err.toStdString();
        EXPECT_EQ(toDumb.err, QByteArray());
        EXPECT_EQ(toDumb.out, toPipe.out);

        if (QByteArray(c.command) == "receber") {
            for (const QByteArray file : {"VENDAS000123_0001.txt", "VENDAS000123_0002.txt"})
                EXPECT_EQ(toPipe.out.count("Baixando " + file + "\n"), 1) << toPipe.out.toStdString();
        }
    }
}

}  // namespace
