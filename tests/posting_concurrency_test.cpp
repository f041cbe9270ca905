// Two office machines pressing "Atualizar" on one PEDIDOS database at the same
// time: every order posted once each time, and never two orders with one code.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QVariantList>

#include "data/databases.h"
#include "data/installation.h"
#include "data/tabelas.h"
#include "review/postingrun.h"
#include "support/testinstall.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

constexpr const char* kFolderVar = "RP_POSTING_CHILD_FOLDER";
constexpr const char* kGoVar = "RP_POSTING_CHILD_GO";
constexpr int kOrders = 150;
constexpr int kItemsPerOrder = 3;

// Run only as a child of the test below: posts the staged orders of the
// installation named in the environment, as a separate program would.
TEST(PostingConcurrencyChild, DISABLED_PostStagedOrders) {
    const QString folder = qEnvironmentVariable(kFolderVar);
    ASSERT_FALSE(folder.isEmpty());
    rp::DatabaseRegistry databases(rp::installation::defaultLocations(), folder);
    rp::Tabelas tabelas(databases);
    tabelas.openAtStart();
    // Both children start posting together, once the parent says so.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(qEnvironmentVariable(kGoVar))) {
        ASSERT_LT(waited.elapsed(), 60000);
        QThread::msleep(1);
    }
    const rp::PostingRun::Result result = rp::PostingRun(tabelas).run(QStringLiteral("000007"));
    EXPECT_EQ(result.orders, kOrders);
}

TEST(PostingConcurrency, TwoProgramsNeverTakeTheSameCode) {
    rp::test::TestInstall inst;
    inst.exec("PEDIDOS", "INSERT INTO Acadpedd (CODIGO) VALUES ('000500')");
    inst.exec("RETAGUARDA", "INSERT INTO Acadprod (CODIGO, PESO_LIQUI, PESO_BRUTO) VALUES ('P', 1, 2)");
    inst.exec("RECEBER", "BEGIN");
    for (int i = 1; i <= kOrders; ++i) {
        const QString numero = QString::number(i);
        inst.exec("RECEBER", "INSERT INTO Pedidos (NUMERO, SEQ, ORDEM, VLTOTAL) VALUES (?, 0, ?, 1)",
                  {numero, i});
        for (int k = 0; k < kItemsPerOrder; ++k)
            inst.exec("RECEBER", "INSERT INTO Itens (NUMERO, SEQ, PRODUTO, QUANTIDADE) VALUES (?, 0, 'P', 1)",
                      {numero});
    }
    inst.exec("RECEBER", "COMMIT");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFolderVar, inst.folder());
    const QString go = inst.path("go");
    env.insert(kGoVar, go);
    const QStringList args{"--gtest_also_run_disabled_tests",
                           "--gtest_filter=PostingConcurrencyChild.DISABLED_PostStagedOrders"};
    QProcess a, b;
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
    }
    a.start(QCoreApplication::applicationFilePath(), args);
    b.start(QCoreApplication::applicationFilePath(), args);
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    QThread::msleep(500);  // both have opened their tables by now, or wait for the signal shortly
    QFile(go).open(QIODevice::WriteOnly);
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }

    QSqlQuery q(inst.databases().connection("PEDIDOS").database());
    ASSERT_TRUE(q.exec("SELECT CODIGO FROM Acadpedd WHERE CODIGO <> '000500' ORDER BY CODIGO"));
    QStringList codes;
    while (q.next()) codes << q.value(0).toString();
    ASSERT_EQ(codes.size(), 2 * kOrders);
    EXPECT_EQ(QSet<QString>(codes.cbegin(), codes.cend()).size(), 2 * kOrders);
    EXPECT_EQ(codes.first(), "000501");
    EXPECT_EQ(codes.last(), QStringLiteral("%1").arg(500 + 2 * kOrders, 6, 10, QLatin1Char('0')));

    // Each code has its own three items.
    ASSERT_TRUE(q.exec("SELECT PEDIDO, COUNT(*) FROM PEDDITEM GROUP BY PEDIDO"));
    int groups = 0;
    while (q.next()) {
        ++groups;
        EXPECT_EQ(q.value(1).toInt(), kItemsPerOrder) << q.value(0).toString().toStdString();
    }
    EXPECT_EQ(groups, 2 * kOrders);
}

}  // namespace
