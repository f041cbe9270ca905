// Tries of "Receber": a passing failure is tried again with growing waits, a
// refusal is not; the journal keeps each try.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "data/base/errors.h"
#include "receive/receiverun.h"
#include "support/ftpserver.h"

using rp::ConnectionSettings;
using rp::ReceiveRun;
using rp::test::FtpServer;

namespace {

// Runs a receive that has to fail against a local FTP server holding one sales file, once per way
// of spoiling the connection settings. The journal shows how many connection tries were made, and
// the elapsed time shows whether the waits between them took place. Whatever the failure, the
// server's file must still be there and the work folder must be empty.
const QString kDir = ConnectionSettings::kDiretorioPadrao;

struct RetryCase {
    const char* what;
    std::function<void(ConnectionSettings&)> change;
    // 0 means the run failed without journalling a connection try.
    int connectionTries;  // "Tentativa N de 3 (conexão)" lines
    qint64 minimumMs;     // the waits between them: 200 + 400 ms
};

class ReceiveRetryTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(ReceiveRetryTest, PassingFailuresAreTriedAgainRefusalsAreNot) {
    const RetryCase& c = GetParam();
    QTemporaryDir home, work;
    // mid(1) drops the leading slash; with it, mkpath would take the path as absolute and ignore
    // home.
    ASSERT_TRUE(QDir(home.path()).mkpath(kDir.mid(1)));
    {
        // The inner block closes the file, so its bytes are written out before the server starts.
        QFile f(home.path() + kDir + QStringLiteral("/VENDAS000123.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PED\r\n");
    }
    FtpServer server(home.path());
    ConnectionSettings settings = server.settings(kDir);
    settings.tentativas = 3;
    settings.firstRetryDelayMs = 200;
    // Applied last, so the case overrides the working settings.
    c.change(settings);

    QStringList status;
    ReceiveRun command([&] { return settings; }, work.path(), [&](const QString& s) { status << s; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(command.run(QStringLiteral("000123")), rp::Error);
    const qint64 elapsed = clock.elapsed();

    const QStringList journal = command.journalLines();
    EXPECT_EQ(journal.filter(QStringLiteral("(conexão)")).size(), c.connectionTries)
        << journal.join('\n').toStdString();
    // value() gives an empty string past the end, so a short journal fails the check instead of
    // crashing.
    for (int i = 1; i <= c.connectionTries; ++i)
        EXPECT_TRUE(journal.value(i - 1).startsWith(QStringLiteral("Tentativa %1 de 3 (conexão): ").arg(i)))
            << journal.value(i - 1).toStdString();
    EXPECT_GE(elapsed, c.minimumMs);
    // With one try or none, even a single 200 ms wait would break this limit.
    if (c.connectionTries <= 1) {
        EXPECT_LT(elapsed, 200);
    }
    EXPECT_TRUE(QFile::exists(home.path() + kDir + QStringLiteral("/VENDAS000123.txt")));
    // Hidden is listed too, so a dot-named temporary file would also fail the test.
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Tries, ReceiveRetryTest,
    ::testing::Values(RetryCase{"server_down", [](ConnectionSettings& s) { s.porta = 1; }, 3, 600},
                      RetryCase{"refused_login", [](ConnectionSettings& s) { s.senha = "errada"; }, 1, 0},
                      RetryCase{"missing_directory",
                                [](ConnectionSettings& s) { s.diretorio = QStringLiteral("/nao/existe"); }, 0,
                                0}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
