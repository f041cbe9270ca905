// Office machines pressing "Atualizar" on one PEDIDOS database at the same
// time, and an import started while a posting runs: every order posted once,
// never two orders with one code, never a blank order.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QVariantList>

#include "data/databases.h"
#include "data/declarations.h"
#include "data/installation.h"
#include "data/owntables.h"
#include "data/schema.h"
#include "data/stagedset.h"
#include "data/tabelas.h"
#include "fixtures/import/salesfixture.h"
#include "import/importrun.h"
#include "review/postingrun.h"
#include "support/testinstall.h"

namespace {

constexpr const char* kFolderVar = "RP_POSTING_CHILD_FOLDER";
constexpr const char* kReceberVar = "RP_POSTING_CHILD_RECEBER";
constexpr const char* kGoVar = "RP_POSTING_CHILD_GO";
constexpr int kOrders = 150;
constexpr int kItemsPerOrder = 3;

rp::DatabaseRegistry childDatabases() {
    QMap<QString, QString> locations = rp::installation::defaultLocations();
    if (qEnvironmentVariableIsSet(kReceberVar)) locations["RECEBER"] = qEnvironmentVariable(kReceberVar);
    return rp::DatabaseRegistry(locations, qEnvironmentVariable(kFolderVar));
}

void waitForGo() {
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(qEnvironmentVariable(kGoVar))) {
        ASSERT_LT(waited.elapsed(), 60000);
        QThread::msleep(1);
    }
}

// Run only as a child of the tests below: posts the staged orders of the
// installation named in the environment, as a separate program would.
TEST(PostingConcurrencyChild, DISABLED_PostStagedOrders) {
    ASSERT_FALSE(qEnvironmentVariable(kFolderVar).isEmpty());
    rp::DatabaseRegistry databases = childDatabases();
    rp::Tabelas tabelas(databases);
    tabelas.openAtStart();
    waitForGo();
    const rp::PostingRun::Result result = rp::PostingRun(tabelas).run(QStringLiteral("000007"));
    // What this program posted and what it found posted by the other make up the set.
    std::printf("POSTED %d SKIPPED %d\n", result.orders, int(result.skipped.size()));
}

// The other child: imports a sales file of rep 000007 into the same staging.
TEST(PostingConcurrencyChild, DISABLED_ImportSalesFiles) {
    rp::DatabaseRegistry databases = childDatabases();
    rp::Tabelas tabelas(databases);
    tabelas.openAtStart();
    waitForGo();
    QThread::msleep(150);  // the posting has started by now
    rp::ImportRun(tabelas, QDir(qEnvironmentVariable(kFolderVar)).filePath("trabalho"), {}).run("000007");
    std::printf("IMPORTED\n");
}

class PostingConcurrency : public ::testing::Test {
protected:
    rp::test::TestInstall inst;

    void SetUp() override {
        inst.exec("PEDIDOS", "INSERT INTO Acadpedd (CODIGO) VALUES ('000500')");
        inst.exec("RETAGUARDA", "INSERT INTO Acadprod (CODIGO, PESO_LIQUI, PESO_BRUTO) VALUES ('P', 1, 2)");
    }

    void stage(const QString& receber, int first, int count) {
        inst.exec(receber, "BEGIN");
        for (int i = first; i < first + count; ++i) {
            const QString numero = QString::number(i);
            inst.exec(receber,
                      "INSERT INTO Pedidos (NUMERO, SEQ, ORDEM, VLTOTAL, CLIENTE, DATA) "
                      "VALUES (?, 0, ?, 1, 'C00001', '2026-12-15')",
                      {numero, i});
            for (int k = 0; k < kItemsPerOrder; ++k)
                inst.exec(receber,
                          "INSERT INTO Itens (NUMERO, SEQ, PRODUTO, QUANTIDADE) VALUES (?, 0, 'P', 1)",
                          {numero});
        }
        inst.exec(receber, "COMMIT");
    }

    // Starts the children with their own RECEBER locations (empty: the default)
    // and lets them go together; returns what each printed.
    QStringList runChildren(const QList<QPair<QString, QString>>& children) {
        const QString go = inst.path("go");
        QList<QProcess*> processes;
        for (const auto& [test, receber] : children) {
            auto* p = new QProcess;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kFolderVar, inst.folder());
            env.insert(kGoVar, go);
            if (!receber.isEmpty()) env.insert(kReceberVar, receber);
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QCoreApplication::applicationFilePath(),
                     {"--gtest_also_run_disabled_tests", "--gtest_filter=PostingConcurrencyChild." + test});
            EXPECT_TRUE(p->waitForStarted());
            processes << p;
        }
        QThread::msleep(500);  // every child has opened its tables by now
        QFile(go).open(QIODevice::WriteOnly);
        QStringList outputs;
        for (QProcess* p : processes) {
            EXPECT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            const QString output = QString::fromUtf8(p->readAll());
            EXPECT_EQ(p->exitCode(), 0) << output.toStdString();
            outputs << output;
            delete p;
        }
        return outputs;
    }

    QStringList postedCodes() {
        QSqlQuery q(inst.databases().connection("PEDIDOS").database());
        EXPECT_TRUE(q.exec("SELECT CODIGO FROM Acadpedd WHERE CODIGO <> '000500' ORDER BY CODIGO"));
        QStringList codes;
        while (q.next()) codes << q.value(0).toString();
        return codes;
    }

    void expectDistinctCodesWithTheirItems(int count) {
        const QStringList codes = postedCodes();
        ASSERT_EQ(codes.size(), count);
        EXPECT_EQ(QSet<QString>(codes.cbegin(), codes.cend()).size(), count);
        EXPECT_EQ(codes.first(), "000501");
        EXPECT_EQ(codes.last(), QStringLiteral("%1").arg(500 + count, 6, 10, QLatin1Char('0')));
        QSqlQuery q(inst.databases().connection("PEDIDOS").database());
        ASSERT_TRUE(q.exec("SELECT PEDIDO, COUNT(*) FROM PEDDITEM GROUP BY PEDIDO"));
        int groups = 0;
        while (q.next()) {
            ++groups;
            EXPECT_EQ(q.value(1).toInt(), kItemsPerOrder) << q.value(0).toString().toStdString();
        }
        EXPECT_EQ(groups, count);
        EXPECT_EQ(inst.scalar("PEDIDOS", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS").toInt(), count);
    }
};

TEST_F(PostingConcurrency, TwoMachinesWithTheirOwnStagingNeverTakeTheSameCode) {
    const QString other = inst.path("dados/receber2");
    rp::schema::createDatabase(other, rp::decl::tablesOfDatabase("RECEBER"),
                               rp::owntables::createSql("RECEBER"));
    stage("RECEBER", 1, kOrders);
    stage(other, 1001, kOrders);
    const QStringList outputs =
        runChildren({{"DISABLED_PostStagedOrders", {}}, {"DISABLED_PostStagedOrders", other}});
    for (const QString& output : outputs)
        EXPECT_TRUE(output.contains(QStringLiteral("POSTED %1 SKIPPED 0").arg(kOrders)))
            << output.toStdString();
    expectDistinctCodesWithTheirItems(2 * kOrders);
}

TEST_F(PostingConcurrency, TheSameStagedSetPostedFromTwoProgramsAtOnceIsPostedOnce) {
    stage("RECEBER", 1, kOrders);
    const QStringList outputs =
        runChildren({{"DISABLED_PostStagedOrders", {}}, {"DISABLED_PostStagedOrders", {}}});
    // One of them posted every order, the other found every order posted.
    const QString all = outputs.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("POSTED %1 SKIPPED 0").arg(kOrders))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("POSTED 0 SKIPPED %1").arg(kOrders))) << all.toStdString();
    expectDistinctCodesWithTheirItems(kOrders);
}

// A posting of thousands of orders with an import of another rep started
// while it works: the posting posts its whole set (the import waits for it)
// or, when the import got there first, refuses another rep's orders; never a
// blank order.
TEST_F(PostingConcurrency, AnImportDuringAPostingNeverMakesItPostBlankOrders) {
    constexpr int kMany = 6000;
    stage("RECEBER", 1, kMany);
    rp::stagedset::setOwner(inst.databases().connection("RECEBER"), "000007");
    rp::test::writeSalesFile(QDir(inst.workFolder()).filePath("VENDAS000007.txt"),
                             {rp::test::ped("900001"), rp::test::ite("900001", "P")});
    const QStringList outputs =
        runChildren({{"DISABLED_PostStagedOrders", {}}, {"DISABLED_ImportSalesFiles", {}}});
    EXPECT_TRUE(outputs.value(1).contains("IMPORTED")) << outputs.value(1).toStdString();
    const QStringList codes = postedCodes();
    EXPECT_TRUE(codes.size() == kMany || codes.size() == 1) << codes.size();
    EXPECT_EQ(inst.scalar("PEDIDOS",
                          "SELECT COUNT(*) FROM Acadpedd WHERE CODIGO <> '000500' AND "
                          "(CLIENTE IS NULL OR CLIENTE = '' OR DATA IS NULL OR VLR_TOTAL IS NULL)")
                  .toInt(),
              0);
    // The import staged its file whole once the posting let go.
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT COUNT(*) FROM Pedidos").toInt(), 1);
}

}  // namespace
