// Office machines pressing "Atualizar" into one back office at the same
// time, and an import started while a posting runs: every order posted once,
// never two orders with one code, never a blank order, and a posting that
// fails leaves nothing of itself behind. Each machine is a separate program
// with its own staging; the back office is either the installation's SQLite
// files or one PostgreSQL database they all reach through its URI.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QVariantList>
#include <tuple>

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/installation.h"
#include "data/journals/owntables.h"
#include "data/journals/stagedset.h"
#include "data/tables/declarations.h"
#include "data/tables/schema.h"
#include "data/windowcursors.h"
#include "fixtures/import/salesfixture.h"
#include "import/importrun.h"
#include "posting/checkrun.h"
#include "posting/postingrun.h"
#include "support/testinstall.h"

namespace {

using rp::test::Backend;

constexpr const char* kFolderVar = "RP_POSTING_CHILD_FOLDER";
constexpr const char* kServerVar = "RP_POSTING_CHILD_SERVER";
constexpr const char* kReceberVar = "RP_POSTING_CHILD_RECEBER";
constexpr const char* kRepVar = "RP_POSTING_CHILD_REP";
constexpr const char* kReadyVar = "RP_POSTING_CHILD_READY";
constexpr const char* kGoVar = "RP_POSTING_CHILD_GO";
constexpr int kItemsPerOrder = 3;
// The back office refuses an order whose remarks end in this word (a rule
// of its own, set up by the tests that need a posting to fail there).
constexpr const char* kRefusedMark = "RECUSAR";
constexpr const char* kRefusedText = "pedido recusado pela retaguarda";

rp::DatabaseRegistry childDatabases() {
    QMap<QString, QString> locations =
        qEnvironmentVariableIsSet(kServerVar)
            ? rp::installation::postgresLocations(qEnvironmentVariable(kServerVar))
            : rp::installation::defaultLocations();
    if (qEnvironmentVariableIsSet(kReceberVar)) locations["RECEBER"] = qEnvironmentVariable(kReceberVar);
    return rp::DatabaseRegistry(locations, qEnvironmentVariable(kFolderVar));
}

// Tells the tests this program has opened its tables, then waits for the
// others to be ready too.
void readyThenWaitForGo() {
    QFile(qEnvironmentVariable(kReadyVar)).open(QIODevice::WriteOnly);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(qEnvironmentVariable(kGoVar))) {
        ASSERT_LT(waited.elapsed(), 60000);
        QThread::msleep(1);
    }
}

// Run only as a child of the tests below: posts the staged orders of the
// rep and staging named in the environment, as a separate program would.
TEST(PostingConcurrencyChild, DISABLED_PostStagedOrders) {
    ASSERT_FALSE(qEnvironmentVariable(kFolderVar).isEmpty());
    rp::DatabaseRegistry databases = childDatabases();
    rp::WindowCursors tabelas(databases);
    tabelas.openAtStart();
    ASSERT_NO_FATAL_FAILURE(readyThenWaitForGo());
    try {
        // With the check inside the posting, as "Atualizar" runs it.
        rp::CheckRun check(tabelas.databases());
        rp::PostingRun run(tabelas.databases());
        run.setCheck(&check);
        const rp::PostingRun::Result result =
            run.run(qEnvironmentVariable(kRepVar, QStringLiteral("000007")));
        // What this program posted and what it found posted by another make up the set.
        std::printf("POSTED %d SKIPPED %d\n", result.orders, int(result.skipped.size()));
    } catch (const rp::Error& e) {
        // Whether a failure was expected is for the test that started it to say.
        std::printf("FAILED %s\n", e.text().toUtf8().constData());
    }
}

// The other child: imports a sales file of rep 000007 into the same staging.
TEST(PostingConcurrencyChild, DISABLED_ImportSalesFiles) {
    rp::DatabaseRegistry databases = childDatabases();
    rp::WindowCursors tabelas(databases);
    tabelas.openAtStart();
    ASSERT_NO_FATAL_FAILURE(readyThenWaitForGo());
    QThread::msleep(150);  // the posting has started by now
    rp::ImportRun(tabelas.databases(), QDir(qEnvironmentVariable(kFolderVar)).filePath("trabalho"), {})
        .run("000007");
    std::printf("IMPORTED\n");
}

// One program to start: which child, the staging it uses ("RECEBER": the
// installation's own) and the rep it posts.
struct Child {
    QString test;
    QString receber = QStringLiteral("RECEBER");
    QString rep = QStringLiteral("000007");
};

QString repOf(int machine) {
    return QStringLiteral("%1").arg(11 + machine, 6, 10, QLatin1Char('0'));
}

class ConcurrencyFixture : public ::testing::Test {
protected:
    explicit ConcurrencyFixture(Backend backend) : inst(backend) {}

    rp::test::TestInstall inst;
    // Tags ("rep/number") of the staged orders that must be in the back
    // office once each, with their rep; and of those that must not be there.
    QHash<QString, QString> expected;
    QSet<QString> refused;

    void SetUp() override {
        inst.exec("PEDIDOS", "INSERT INTO \"Acadpedd\" (\"CODIGO\") VALUES ('000500')");
        inst.exec("RETAGUARDA",
                  "INSERT INTO \"Acadprod\" (\"CODIGO\", \"PESO_LIQUI\", \"PESO_BRUTO\") VALUES ('P', 1, 2)");
    }

    // The staging database of another machine.
    QString newStaging(const QString& relative) {
        const QString path = inst.path(relative);
        QDir().mkpath(QFileInfo(path).path());
        rp::schema::createDatabase(path, rp::decl::tablesOfDatabase("RECEBER"),
                                   rp::owntables::createSql("RECEBER"));
        return path;
    }

    // Replaces the staged set of `receber` with `count` orders of `rep`,
    // numbered from `first`, as an import of the rep's files would; the
    // last one is refused by the back office when `refuseLast`. An order's
    // remarks carry its tag, and each of its items' descriptions the tag
    // and the item's place. Returns the tags.
    QStringList stage(const QString& receber, const QString& rep, int first, int count,
                      bool refuseLast = false) {
        QStringList tags;
        inst.exec(receber, "BEGIN");
        inst.exec(receber, "DELETE FROM Pedidos");
        inst.exec(receber, "DELETE FROM Itens");
        for (int i = first; i < first + count; ++i) {
            const QString numero = QString::number(i);
            const QString tag = rep + '/' + numero;
            tags << tag;
            const QString obs = refuseLast && i == first + count - 1 ? tag + ' ' + kRefusedMark : tag;
            inst.exec(receber,
                      "INSERT INTO Pedidos (NUMERO, SEQ, ORDEM, VLTOTAL, CLIENTE, DATA, OBS1) "
                      "VALUES (?, 0, ?, 1, 'C00001', '2026-12-15', ?)",
                      {numero, i, obs});
            for (int k = 1; k <= kItemsPerOrder; ++k)
                inst.exec(receber,
                          "INSERT INTO Itens (NUMERO, SEQ, PRODUTO, DESCRICAO, QUANTIDADE) "
                          "VALUES (?, 0, 'P', ?, 1)",
                          {numero, QStringLiteral("%1#%2").arg(tag).arg(k)});
        }
        // Each order's identity as the device sent it, as an import keeps it.
        inst.exec(receber, "DELETE FROM RP_PEDIDOS_ORIGEM");
        inst.exec(receber,
                  "INSERT INTO RP_PEDIDOS_ORIGEM (PEDIDO, NUMERO, DATA, CLIENTE) "
                  "SELECT rowid, NUMERO, DATA, CLIENTE FROM Pedidos");
        inst.exec(receber, "COMMIT");
        rp::stagedset::setOwner(inst.databases().connection(receber), rep);
        return tags;
    }

    void expectPosted(const QStringList& tags, const QString& rep) {
        for (const QString& tag : tags) expected.insert(tag, rep);
    }

    // A rule of the back office, as its own system could have: an order
    // whose remarks end in the mark is refused when it is stored.
    void refuseMarkedOrders() {
        rp::Connection& c = inst.databases().connection("PEDIDOS");
        if (inst.postgres()) {
            c.exec(QStringLiteral("CREATE FUNCTION recusa_pedido() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION '%1'; END $$")
                       .arg(kRefusedText));
            c.exec(QStringLiteral("CREATE TRIGGER recusa_pedido BEFORE INSERT ON \"Acadpedd\" FOR EACH ROW "
                                  "WHEN (NEW.\"OBS\" LIKE '%%1') EXECUTE FUNCTION recusa_pedido()")
                       .arg(kRefusedMark));
        } else {
            c.exec(QStringLiteral("CREATE TRIGGER recusa_pedido BEFORE INSERT ON Acadpedd "
                                  "WHEN NEW.OBS LIKE '%%1' BEGIN SELECT RAISE(ABORT, '%2'); END")
                       .arg(kRefusedMark, kRefusedText));
        }
    }

    // Starts the children and lets them go together once every one has
    // opened its tables; returns what each printed.
    QStringList runChildren(const QList<Child>& children) {
        ++runs_;
        const QString go = inst.path(QStringLiteral("go-%1").arg(runs_));
        QList<QProcess*> processes;
        QStringList ready;
        for (const Child& child : children) {
            auto* p = new QProcess;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kFolderVar, inst.folder());
            if (inst.postgres()) env.insert(kServerVar, inst.serverUri());
            if (child.receber != QLatin1String("RECEBER")) env.insert(kReceberVar, child.receber);
            env.insert(kRepVar, child.rep);
            ready << inst.path(QStringLiteral("ready-%1-%2").arg(runs_).arg(processes.size()));
            env.insert(kReadyVar, ready.last());
            env.insert(kGoVar, go);
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(
                QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=PostingConcurrencyChild." + child.test});
            EXPECT_TRUE(p->waitForStarted());
            processes << p;
        }
        QElapsedTimer waited;
        waited.start();
        for (int i = 0; i < processes.size(); ++i) {
            while (!QFileInfo::exists(ready[i]) && processes[i]->state() != QProcess::NotRunning &&
                   waited.elapsed() < 60000)
                QThread::msleep(2);
            EXPECT_TRUE(QFileInfo::exists(ready[i])) << "child " << i << " never got ready";
        }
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

    // Rows of a query on the back office, every column as text.
    QList<QStringList> rows(const QString& sql, int columns) {
        rp::Statement s(inst.databases().connection("PEDIDOS"), sql);
        QList<QStringList> out;
        s.forEachRow([&](const rp::Statement& row) {
            QStringList values;
            for (int i = 0; i < columns; ++i) values << row.column(i).toString();
            out << values;
        });
        return out;
    }

    QStringList postedCodes() {
        QStringList codes;
        for (const QStringList& r :
             rows("SELECT \"CODIGO\" FROM \"Acadpedd\" WHERE \"CODIGO\" <> '000500' ORDER BY \"CODIGO\"", 1))
            codes << r[0];
        return codes;
    }

    // The back office holds every expected order once, under a code of its
    // own (the codes following 000500 without a gap), with its rep and all
    // its items, and one journal row for it; nothing of a refused order;
    // and each posting's journal rows under one run number of its own
    // (orders numbered from round*1000 tell the postings apart).
    void expectEveryOrderPostedOnce() {
        const QStringList codes = postedCodes();
        ASSERT_EQ(codes.size(), expected.size());
        for (int i = 0; i < codes.size(); ++i)
            ASSERT_EQ(codes[i], QStringLiteral("%1").arg(501 + i, 6, 10, QLatin1Char('0')));

        QHash<QString, QString> tagOfCode, codeOfTag;
        for (const QStringList& r : rows("SELECT \"CODIGO\", \"VENDEDOR\", \"OBS\" FROM \"Acadpedd\" "
                                         "WHERE \"CODIGO\" <> '000500'",
                                         3)) {
            const QString tag = r[2].section(' ', 0, 0);
            EXPECT_FALSE(refused.contains(tag)) << "refused order stored: " << r[2].toStdString();
            EXPECT_TRUE(expected.contains(tag)) << "unknown order: " << r[2].toStdString();
            EXPECT_EQ(r[1], expected.value(tag)) << tag.toStdString();
            EXPECT_FALSE(codeOfTag.contains(tag)) << "posted twice: " << tag.toStdString();
            tagOfCode.insert(r[0], tag);
            codeOfTag.insert(tag, r[0]);
        }
        EXPECT_EQ(codeOfTag.size(), expected.size());

        QHash<QString, QSet<QString>> itemsOfCode;
        int items = 0;
        for (const QStringList& r : rows("SELECT \"PEDIDO\", \"DESCRICAO\" FROM \"PEDDITEM\"", 2)) {
            ++items;
            ASSERT_TRUE(tagOfCode.contains(r[0]))
                << "item of no posted order: " << r[0].toStdString() << ' ' << r[1].toStdString();
            EXPECT_EQ(r[1].section('#', 0, 0), tagOfCode.value(r[0])) << r[0].toStdString();
            itemsOfCode[r[0]].insert(r[1]);
        }
        EXPECT_EQ(items, kItemsPerOrder * expected.size());
        for (auto it = tagOfCode.cbegin(); it != tagOfCode.cend(); ++it)
            EXPECT_EQ(itemsOfCode.value(it.key()).size(), kItemsPerOrder) << it.value().toStdString();

        QSet<QString> journaled;
        QHash<QString, QSet<QString>> runsOfPosting, postingsOfRun;
        for (const QStringList& r :
             rows("SELECT VENDEDOR, NUMERO, CODIGO, EXECUCAO FROM RP_PEDIDOS_ATUALIZADOS", 4)) {
            const QString tag = r[0] + '/' + r[1];
            EXPECT_TRUE(expected.contains(tag)) << "journal of an order not posted: " << tag.toStdString();
            EXPECT_FALSE(journaled.contains(tag)) << "journaled twice: " << tag.toStdString();
            EXPECT_EQ(r[2], codeOfTag.value(tag)) << tag.toStdString();
            journaled.insert(tag);
            const QString posting = r[0] + '/' + QString::number(r[1].toInt() / 1000);
            runsOfPosting[posting].insert(r[3]);
            postingsOfRun[r[3]].insert(posting);
        }
        EXPECT_EQ(journaled.size(), expected.size());
        for (auto it = runsOfPosting.cbegin(); it != runsOfPosting.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1)
                << "one posting under several run numbers: " << it.key().toStdString();
        for (auto it = postingsOfRun.cbegin(); it != postingsOfRun.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1)
                << "one run number for several postings: " << it.key().toStdString();
    }

private:
    int runs_ = 0;
};

class PostingConcurrency : public ConcurrencyFixture, public ::testing::WithParamInterface<Backend> {
protected:
    PostingConcurrency() : ConcurrencyFixture(GetParam()) {}
};

// Eight machines, each with its own rep and staging, press "Atualizar" at
// once, round after round; in each round the back office refuses the last
// order of one of them (another machine each round), whose posting must
// then leave nothing behind while the others' are whole.
TEST_P(PostingConcurrency, EightMachinesPostingTogetherNeverShareACodeNorLoseAnOrder) {
    constexpr int kMachines = 8;
    constexpr int kRounds = 4;
    refuseMarkedOrders();
    QStringList stagings;
    for (int m = 0; m < kMachines; ++m) stagings << newStaging(QStringLiteral("maquina%1/receber").arg(m));
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        const int failing = (3 * round) % kMachines;
        QList<Child> children;
        QList<int> counts;
        for (int m = 0; m < kMachines; ++m) {
            counts << 40 + 10 * ((m + round) % kMachines);
            const QStringList tags = stage(stagings[m], repOf(m), 1000 * round, counts[m], m == failing);
            if (m == failing)
                refused.unite(QSet<QString>(tags.cbegin(), tags.cend()));
            else
                expectPosted(tags, repOf(m));
            children << Child{"DISABLED_PostStagedOrders", stagings[m], repOf(m)};
        }
        const QStringList outputs = runChildren(children);
        for (int m = 0; m < outputs.size(); ++m) {
            if (m == failing) {
                EXPECT_TRUE(outputs[m].contains("FAILED") && outputs[m].contains(kRefusedText))
                    << outputs[m].toStdString();
            } else {
                EXPECT_TRUE(outputs[m].contains(QStringLiteral("POSTED %1 SKIPPED 0").arg(counts[m])))
                    << outputs[m].toStdString();
            }
        }
        expectEveryOrderPostedOnce();
        if (HasFailure()) break;
    }
}

// A posting of thousands of orders with an import of another rep started
// while it works: the posting posts its whole set (the import waits for it)
// or, when the import got there first, refuses another rep's orders; never a
// blank order.
TEST_P(PostingConcurrency, AnImportDuringAPostingNeverMakesItPostBlankOrders) {
    constexpr int kMany = 6000;
    stage("RECEBER", "000007", 1, kMany);
    rp::test::writeSalesFile(QDir(inst.workFolder()).filePath("VENDAS000007.txt"),
                             {rp::test::ped("900001"), rp::test::ite("900001", "P")});
    const QStringList outputs =
        runChildren({{"DISABLED_PostStagedOrders"}, Child{"DISABLED_ImportSalesFiles", "RECEBER", {}}});
    EXPECT_TRUE(outputs.value(1).contains("IMPORTED")) << outputs.value(1).toStdString();
    const QStringList codes = postedCodes();
    EXPECT_TRUE(codes.size() == kMany || codes.size() == 1) << codes.size();
    EXPECT_EQ(
        inst.scalar("PEDIDOS",
                    "SELECT COUNT(*) FROM \"Acadpedd\" WHERE \"CODIGO\" <> '000500' AND "
                    "(\"CLIENTE\" IS NULL OR \"CLIENTE\" = '' OR \"DATA\" IS NULL OR \"VLR_TOTAL\" IS NULL)")
            .toInt(),
        0);
    // The import staged its file whole once the posting let go.
    EXPECT_EQ(inst.scalar("RECEBER", "SELECT COUNT(*) FROM Pedidos").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, PostingConcurrency, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return std::string(rp::test::backendName(info.param)); });

// The same staged set posted by two programs at once, round after round:
// from one staging folder (two programs on one machine) or from two
// machines whose staging holds the same orders. One posts every order, the
// other finds every order posted.
class SameStagedSet : public ConcurrencyFixture,
                      public ::testing::WithParamInterface<std::tuple<Backend, bool>> {
protected:
    SameStagedSet() : ConcurrencyFixture(std::get<0>(GetParam())) {}
};

TEST_P(SameStagedSet, PostedFromTwoProgramsAtOnceIsPostedOnce) {
    constexpr int kOrders = 150;
    constexpr int kRounds = 3;
    const bool twoMachines = std::get<1>(GetParam());
    const QString first = QStringLiteral("RECEBER");
    const QString second = twoMachines ? newStaging(QStringLiteral("maquina2/receber")) : first;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        expectPosted(stage(first, "000007", 1000 * round, kOrders), "000007");
        if (second != first) stage(second, "000007", 1000 * round, kOrders);
        const QStringList outputs = runChildren({{"DISABLED_PostStagedOrders", first, "000007"},
                                                 {"DISABLED_PostStagedOrders", second, "000007"}});
        const QString all = outputs.join('\n');
        EXPECT_EQ(all.count(QStringLiteral("POSTED %1 SKIPPED 0").arg(kOrders)), 1) << all.toStdString();
        EXPECT_EQ(all.count(QStringLiteral("POSTED 0 SKIPPED %1").arg(kOrders)), 1) << all.toStdString();
        expectEveryOrderPostedOnce();
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SameStagedSet,
                         ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::Postgres),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(rp::test::backendName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_TwoMachines" : "_OneStagingFolder");
                         });

}  // namespace
