// "Receber" keeps every file it takes: a name sent twice, a file still being
// uploaded, an archive step that fails or whose reply is lost, a name this
// machine cannot store. Each case runs against the real FTP server
// (tools/ftpserver.py) and the real SFTP server (tools/sftpserver.py).

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "data/base/errors.h"
#include "receive/receiverun.h"
#include "support/files.h"
#include "support/ftpserver.h"
#include "support/sftpserver.h"

using rp::ConnectionSettings;
using rp::ReceiveRun;

namespace {

const QString kDir = ConnectionSettings::kDiretorioPadrao;

QByteArray salesBytes(const QString& what) {
    return "PED000001 " + what.toUtf8() + " a\xe7\xfa\x80\r\nITE 0001\r\n";
}

enum class Protocol { Ftp, Sftp };

class KeepingTest : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override {
        ASSERT_TRUE(serverHome_.isValid());
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(keys_.isValid());
        ASSERT_TRUE(QDir(serverHome_.path()).mkpath(kDir.mid(1)));
    }

    bool sftp() const { return GetParam() == Protocol::Sftp; }
    QString remoteDir() const { return serverHome_.path() + kDir; }
    QString remotePath(const QString& name) const { return remoteDir() + u'/' + name; }
    QString workPath(const QString& name) const { return work_.path() + u'/' + name; }
    void putRemote(const QString& name, const QByteArray& bytes) {
        rp::test::writeFile(remotePath(name), bytes);
    }
    void putLocal(const QString& name, const QByteArray& bytes) {
        rp::test::writeFile(workPath(name), bytes);
    }
    QByteArray local(const QString& name) const { return rp::test::readFile(workPath(name)); }
    QByteArray remote(const QString& name) const { return rp::test::readFile(remotePath(name)); }
    QStringList remoteNames() const { return rp::test::fileNames(remoteDir()); }
    QStringList localNames() const { return rp::test::fileNames(work_.path()); }

    void startServer(const QStringList& faults = {}) {
        server_.reset();
        sftpServer_.reset();
        if (sftp()) {
            sftpServer_ = std::make_unique<rp::test::SftpServer>(serverHome_.path(), keys_.path(), faults);
            settings_ = sftpServer_->settings(kDir);
        } else {
            server_ = std::make_unique<rp::test::FtpServer>(serverHome_.path(), faults);
            settings_ = server_->settings(kDir);
        }
    }

    // One run with a command of its own; the thrown error's text, or "".
    QString run(const QString& code = QStringLiteral("000123")) {
        status_.clear();
        command_ = std::make_unique<ReceiveRun>([this] { return settings_; }, work_.path(),
                                                [this](const QString& s) { status_ << s; },
                                                [this] {
                                                    if (onEvents_) onEvents_();
                                                });
        try {
            received_ = command_->run(code);
        } catch (const rp::Error& e) {
            return e.text();
        } catch (const ReceiveRun::Cancelled& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    QString journal() const { return command_->journalLines().join(u'\n'); }

    QTemporaryDir serverHome_;
    QTemporaryDir work_;
    QTemporaryDir keys_;
    std::unique_ptr<rp::test::FtpServer> server_;
    std::unique_ptr<rp::test::SftpServer> sftpServer_;
    ConnectionSettings settings_;
    std::unique_ptr<ReceiveRun> command_;
    std::function<void()> onEvents_;
    QStringList status_;
    int received_ = -1;
};

// A rep's device sends the same name again before the first file was
// imported: the new file takes the next free local name and the next free
// archive name; a name taken only in importados/ needs no new name. The
// journal says both names, and still counts the file as the rep's.
TEST_P(KeepingTest, ANameSentAgainKeepsBothFilesHereAndOnTheServer) {
    const QString name = QStringLiteral("VENDAS000123_0001.txt");
    putLocal(name, salesBytes("first, not imported yet"));
    putRemote(QStringLiteral("BKP_") + name, salesBytes("first, not imported yet"));
    putRemote(name, salesBytes("second"));
    ASSERT_TRUE(QDir(work_.path()).mkdir(QStringLiteral("importados")));
    putLocal(QStringLiteral("importados/VENDAS000123_0002.txt"), salesBytes("imported long ago"));
    putRemote(QStringLiteral("VENDAS000123_0002.txt"), salesBytes("new under an imported name"));
    startServer();

    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 2);
    EXPECT_EQ(localNames(),
              QStringList({"VENDAS000123_0001.txt", "VENDAS000123_0001_2.txt", "VENDAS000123_0002.txt"}));
    EXPECT_EQ(local(name), salesBytes("first, not imported yet"));
    EXPECT_EQ(local("VENDAS000123_0001_2.txt"), salesBytes("second"));
    EXPECT_EQ(local("VENDAS000123_0002.txt"), salesBytes("new under an imported name"));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_VENDAS000123_0001.txt", "BKP_VENDAS000123_0001_2.txt",
                                          "BKP_VENDAS000123_0002.txt"}));
    EXPECT_EQ(remote("BKP_VENDAS000123_0001.txt"), salesBytes("first, not imported yet"));
    EXPECT_EQ(remote("BKP_VENDAS000123_0001_2.txt"), salesBytes("second"));
    EXPECT_TRUE(status_.contains(name + " gravado como VENDAS000123_0001_2.txt"))
        << status_.join('|').toStdString();
    QStringList lines = command_->journalLines();
    lines.sort();  // the SFTP server lists in its own order
    ASSERT_EQ(lines.size(), 2) << journal().toStdString();
    EXPECT_TRUE(lines[0].startsWith(name + ": "));
    EXPECT_TRUE(
        lines[0].endsWith("; no servidor: BKP_VENDAS000123_0001_2.txt; gravado como VENDAS000123_0001_2.txt"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("; no servidor: BKP_VENDAS000123_0002.txt")) << lines[1].toStdString();
    for (const QString& line : lines)
        EXPECT_EQ(ReceiveRun::receivedRep(line), "000123") << line.toStdString();

    // A third copy takes the smallest free number.
    putRemote(name, salesBytes("third"));
    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 1);
    EXPECT_EQ(local("VENDAS000123_0001_3.txt"), salesBytes("third"));
    EXPECT_EQ(remote("BKP_VENDAS000123_0001_3.txt"), salesBytes("third"));
}

// A file the device is still writing is not taken while it changes (the
// line says so, and it is not an error); once it has stopped, the next run
// takes it whole. An upload under a temporary name is left alone the same way,
// and its final name is then received. An FTP server without MLSD is asked
// for each file's SIZE and MDTM instead.
TEST_P(KeepingTest, AFileStillGrowingIsLeftForTheNextRunThenTakenWhole) {
    const struct {
        QString growing;
        QStringList faults;
    } cases[] = {{QStringLiteral("VENDAS000123_0003.txt"), {}},
                 {QStringLiteral("VENDAS000123_0003.txt.filepart"), {}},
                 {QStringLiteral("VENDAS000123_0003.txt"), {"--refuse-mlsd"}}};
    for (const auto& c : cases) {
        if (sftp() && !c.faults.isEmpty()) continue;  // FTP's listing commands only
        const QString& growing = c.growing;
        SCOPED_TRACE(growing.toStdString() + " " + c.faults.join(' ').toStdString());
        for (const QString& n : remoteNames()) QFile::remove(remotePath(n));
        for (const QString& n : localNames()) QFile::remove(workPath(n));
        putRemote(growing, salesBytes("a slow upload"));
        startServer(QStringList{"--grow", growing} + c.faults);
        settings_.esperaEstavelSec = 1;

        ASSERT_EQ(run(), QString());
        EXPECT_EQ(received_, 0);
        EXPECT_EQ(command_->failedCount(), 0);
        EXPECT_TRUE(status_.contains(growing + ": ainda sendo enviado, fica para a próxima vez"))
            << status_.join('|').toStdString();
        EXPECT_TRUE(status_.last().endsWith(" 1 ainda sendo enviado(s): " + growing))
            << status_.last().toStdString();
        EXPECT_TRUE(journal().contains(growing + ": ainda sendo enviado")) << journal().toStdString();
        EXPECT_EQ(remoteNames(), QStringList({growing}));
        EXPECT_EQ(localNames(), QStringList());

        // The upload ends (30 lines, 0.1 s apart) and, for a temporary name,
        // takes its real one.
        QDeadlineTimer deadline(10000);
        while (!remote(growing).contains("ITE linha 0029") && !deadline.hasExpired()) QThread::msleep(100);
        ASSERT_TRUE(remote(growing).contains("ITE linha 0029"));
        const QString final = QStringLiteral("VENDAS000123_0003.txt");
        if (growing != final) {
            ASSERT_TRUE(QFile::rename(remotePath(growing), remotePath(final)));
        }
        const QByteArray whole = remote(final);

        ASSERT_EQ(run(), QString());
        EXPECT_EQ(received_, 1);
        EXPECT_EQ(local(final), whole);
        EXPECT_EQ(remoteNames(), QStringList({"BKP_" + final}));
    }
}

// The two looks agreed, but the file grew while it was being fetched: the
// server's size after the transfer is not what arrived. The local copy is
// dropped and the server's file left as it is, with the wait off too.
TEST_P(KeepingTest, AFileThatGrewDuringTheTransferIsLeftOnTheServer) {
    const QString name = QStringLiteral("VENDAS000123_0004.txt");
    putRemote(name, salesBytes("first part"));
    startServer({"--grow-while-read", name});
    settings_.esperaEstavelSec = 0;

    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 0);
    EXPECT_EQ(command_->failedCount(), 0);
    EXPECT_TRUE(status_.contains(name + ": ainda sendo enviado, fica para a próxima vez"))
        << status_.join('|').toStdString();
    EXPECT_EQ(localNames(), QStringList());
    EXPECT_EQ(remoteNames(), QStringList({name}));

    const QByteArray whole = remote(name);
    ASSERT_GT(whole.size(), salesBytes("first part").size());
    startServer();
    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 1);
    EXPECT_EQ(local(name), whole);
}

// The server renames the file and the connection drops before its reply:
// the program looks at the server, finds the archive, and counts the file
// once; the next run finds nothing new and the local copy stays single.
TEST_P(KeepingTest, ARenameWhoseReplyIsLostCountsTheFileOnce) {
    const QString name = QStringLiteral("VENDAS000123_0005.txt");
    putRemote(name, salesBytes("rename reply lost"));
    startServer({"--lose-rename-reply", name});

    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 1);
    EXPECT_EQ(command_->failedCount(), 0) << journal().toStdString();
    EXPECT_EQ(localNames(), QStringList({name}));
    EXPECT_EQ(local(name), salesBytes("rename reply lost"));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_" + name}));

    startServer();
    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 0);
    EXPECT_EQ(localNames(), QStringList({name}));
}

// A refused archive never costs the local copy: it stays under its final
// name (no hidden temporary), the line says the server still holds the
// file, and the next run recognises the same content and only archives it.
TEST_P(KeepingTest, ARefusedArchiveKeepsTheCopyAndTheNextRunOnlyArchives) {
    const QString name = QStringLiteral("VENDAS000123_0006.txt");
    putRemote(name, salesBytes("archive refused"));
    startServer({"--refuse-rename", name});

    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 0);
    EXPECT_EQ(command_->failedCount(), 1);
    EXPECT_EQ(localNames(), QStringList({name}));
    EXPECT_EQ(local(name), salesBytes("archive refused"));
    EXPECT_EQ(remoteNames(), QStringList({name}));
    EXPECT_TRUE(status_.contains(name + ": guardado aqui como " + name + "; o servidor ainda tem o arquivo"))
        << status_.join('|').toStdString();
    ASSERT_EQ(command_->results().size(), 1);
    EXPECT_TRUE(command_->results().first().error.contains("guardado aqui como " + name +
                                                           " e o servidor ainda o tem"))
        << command_->results().first().error.toStdString();

    startServer();
    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 1);
    EXPECT_EQ(localNames(), QStringList({name}));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_" + name}));
    EXPECT_TRUE(journal().contains("; já recebido antes como " + name)) << journal().toStdString();
}

// The window's close (or "Parar") during the server-side archive step ends
// the run without leaving the hidden temporary file: the local copy already
// has its final name, and the next run leaves it single.
TEST_P(KeepingTest, ACancelDuringTheArchiveLeavesNoTemporaryFile) {
    const QString name = QStringLiteral("VENDAS000123_0007.txt");
    const QString next = QStringLiteral("VENDAS000123_0009.txt");
    putRemote(name, salesBytes("cancelled while archiving"));
    putRemote(next, salesBytes("the next file"));
    startServer({"--stall-rename", "1.5"});
    bool asked = false;
    onEvents_ = [&] {
        if (!asked && QFileInfo::exists(workPath(name))) {
            asked = true;
            command_->cancel();
        }
    };

    // The rename under way is never cut in the middle; the run stops after
    // it, before the next file.
    EXPECT_EQ(run(), QStringLiteral("Recebimento interrompido"));
    EXPECT_TRUE(asked);
    EXPECT_EQ(localNames(), QStringList({name}));
    EXPECT_EQ(local(name), salesBytes("cancelled while archiving"));
    EXPECT_TRUE(remoteNames().contains(next));

    onEvents_ = {};
    startServer();
    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 1);
    EXPECT_EQ(localNames(), QStringList({name, next}));
    EXPECT_EQ(remoteNames(), QStringList({"BKP_" + name, "BKP_" + next}));
}

// Names this machine cannot store are each said on their own line, with
// what the rep's office should do; they fail no one, stay on the server,
// and the other files arrive.
TEST_P(KeepingTest, NamesThisMachineCannotStoreAreSaidAndTheRestArrive) {
    const QString tooLong = QStringLiteral("VENDAS000123_") + QString(236, u'x') + QStringLiteral(".txt");
    ASSERT_EQ(tooLong.size(), 253);
    const struct {
        QString name;
        const char* why;
    } bad[] = {{QStringLiteral("VENDAS000123:1.txt"), "contém ':'"},
               {QStringLiteral("VENDAS000123\\1.txt"), "contém '\\'"},
               {tooLong, "nome longo demais"}};
    for (const auto& b : bad) putRemote(b.name, salesBytes(b.name));
    putRemote(QStringLiteral("VENDAS000123_0008.txt"), salesBytes("good"));
    startServer();

    ASSERT_EQ(run(), QString());
    EXPECT_EQ(received_, 1);
    EXPECT_EQ(command_->failedCount(), 0);
    EXPECT_EQ(localNames(), QStringList({"VENDAS000123_0008.txt"}));
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name.toStdString());
        EXPECT_TRUE(QFileInfo::exists(remotePath(b.name)));
        const QStringList said = status_.filter(b.name + ": nome de arquivo que não pode ser gravado");
        ASSERT_EQ(said.size(), 1) << status_.join('|').toStdString();
        EXPECT_TRUE(said.first().contains(QString::fromUtf8(b.why))) << said.first().toStdString();
        EXPECT_TRUE(said.first().contains("Peça ao escritório do vendedor que renomeie"))
            << said.first().toStdString();
        EXPECT_TRUE(journal().contains(said.first()));
    }
    EXPECT_EQ(status_.last(), "1 Arquivo(s) Recebido(s) com Sucesso!");
}

INSTANTIATE_TEST_SUITE_P(Servers, KeepingTest, ::testing::Values(Protocol::Ftp, Protocol::Sftp),
                         [](const auto& info) { return info.param == Protocol::Ftp ? "FTP" : "SFTP"; });

}  // namespace
