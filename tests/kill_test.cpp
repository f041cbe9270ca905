// SIGKILL at random moments of "gerar" and "atualizar", many times over, on a
// generated installation: after every kill the killed run's files and orders
// are all where they were or all where the run puts them, the back office
// holds all of a killed posting's orders or none, no code appears twice, the
// posting journal agrees with the order tables, and a rerun completes.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "fixtures/import/salesfixture.h"
#include "support/program.h"

namespace {

constexpr int kFiles = 3;
constexpr int kOrdersPerFile = 150;
constexpr int kOrdersPerRound = kFiles * kOrdersPerFile;
constexpr int kWantedKills = 100;
constexpr qint64 kTimeLimitMs = 150000;

class KillTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder, ini, work;
    int kills = 0;

    void SetUp() override {
        folder = dir.filePath("inst");
        ini = folder + "/receber-pedidos.ini";
        work = folder + "/trabalho";
        ASSERT_EQ(rp::test::runProgram(RP_PROGRAM, {"iniciar", folder}).code, 0);
        value("retaguarda", "INSERT INTO Acadprod (CODIGO, PESO_LIQUI, PESO_BRUTO) VALUES ('" +
                                QString("P").leftJustified(20) + "', 1, 2)");
    }

    QVariant value(const QString& db, const QString& sql) {
        return rp::test::fileScalar(folder + "/dados/" + db + "/banco.sqlite", sql);
    }
    int number(const QString& db, const QString& sql) { return value(db, sql).toInt(); }

    QString numero(int round, int file, int i) const {
        return QStringLiteral("%1").arg(round * 1000 + file * kOrdersPerFile + i + 1, 6, 10,
                                        QLatin1Char('0'));
    }
    QStringList writeRound(int round) {
        QStringList names;
        for (int f = 0; f < kFiles; ++f) {
            QStringList lines;
            for (int i = 0; i < kOrdersPerFile; ++i) {
                const QString n = numero(round, f, i);
                lines << rp::test::ped(n, "C00001", "F00001", QString::number(i + 1), "15/12/2026", "40,00")
                      << rp::test::ite(n, "P") << rp::test::ite(n, "P");
            }
            const QString name = QStringLiteral("VENDAS000123_%1_%2.txt").arg(round).arg(f);
            rp::test::writeSalesFile(work + "/" + name, lines);
            names << name;
        }
        return names;
    }
    // The staged orders in cursor order, as one text.
    QString staging() {
        return value("receber",
                     "SELECT COUNT(*) || ':' || COALESCE(group_concat(NUMERO, ','), '') FROM "
                     "(SELECT NUMERO FROM Pedidos ORDER BY SEQ, ORDEM, rowid)")
            .toString();
    }

    // Starts the command and kills it after a random moment of up to maxMs;
    // true when it was still running then (a kill that hit the run).
    bool runAndKill(const QStringList& command, int maxMs) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(RP_PROGRAM, QStringList{"--config", ini} + command);
        if (!p.waitForStarted(10000)) return false;
        const int wait = int(QRandomGenerator::global()->bounded(maxMs));
        const bool ended = p.waitForFinished(wait);
        if (!ended) {
            p.kill();
            p.waitForFinished(10000);
            ++kills;
        }
        return !ended;
    }
    void runToEnd(const QStringList& command) {
        const rp::test::Outcome r = rp::test::runProgram(RP_PROGRAM, QStringList{"--config", ini} + command);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    // The journal and the order tables agree: every posted order of this
    // program has its journal row with its code, and no code appears twice.
    void checkBackOffice(int expectedPosted) {
        EXPECT_EQ(number("pedidos", "SELECT COUNT(*) FROM Acadpedd"), expectedPosted);
        EXPECT_EQ(number("pedidos", "SELECT COUNT(*) - COUNT(DISTINCT CODIGO) FROM Acadpedd"), 0);
        EXPECT_EQ(number("pedidos", "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS"), expectedPosted);
        EXPECT_EQ(number("pedidos",
                         "SELECT COUNT(*) FROM RP_PEDIDOS_ATUALIZADOS j JOIN Acadpedd a "
                         "ON a.CODIGO = j.CODIGO AND a.CLIENTE = j.CLIENTE"),
                  expectedPosted);
        EXPECT_EQ(number("pedidos", "SELECT COUNT(*) FROM PEDDITEM"), 2 * expectedPosted);
    }
};

TEST_F(KillTest, KilledRunsLeaveAllOrNothingAndARerunCompletes) {
    QElapsedTimer clock;
    clock.start();
    int posted = 0;
    int round = 0;
    int violations = 0;
    for (; kills < kWantedKills && clock.elapsed() < kTimeLimitMs; ++round) {
        const QStringList names = writeRound(round);
        const QString before = staging();

        runAndKill({"gerar", "123"}, 500);
        // Where the files are, as the next run sees them: a run cut off after
        // its commit has its files put away first.
        int inWork = 0, kept = 0;
        for (const QString& n : names) {
            inWork += QFile::exists(work + "/" + n);
            kept += QFile::exists(work + "/importados/" + n);
        }
        const QString after = staging();
        const bool untouched = inWork == kFiles && kept == 0 && after == before;
        const bool staged = after.startsWith(QString::number(kOrdersPerRound) + ":" + numero(round, 0, 0));
        const bool pending = QFile::exists(work + "/.importando");
        // Untouched, or staged with every file put away, or staged with the
        // put-away still to finish (its marker names them: the next run does it).
        if (!(untouched || (staged && kept == kFiles) || (staged && pending && inWork + kept == kFiles))) {
            ++violations;
            ADD_FAILURE() << "gerar, round " << round << ": " << inWork << " in the work folder, " << kept
                          << " kept, staging " << after.left(40).toStdString();
        }
        runToEnd({"gerar", "123"});  // completes what the kill left, or finds nothing left to do
        for (const QString& n : names)
            EXPECT_TRUE(QFile::exists(work + "/importados/" + n)) << n.toStdString();
        EXPECT_TRUE(staging().startsWith(QString::number(kOrdersPerRound) + ":" + numero(round, 0, 0)));
        EXPECT_FALSE(QFile::exists(work + "/.importando"));

        runAndKill({"atualizar", "123"}, 400);
        const int now = number("pedidos", "SELECT COUNT(*) FROM Acadpedd");
        if (now != posted && now != posted + kOrdersPerRound) {
            ++violations;
            ADD_FAILURE() << "atualizar, round " << round << ": " << now - posted << " orders posted";
        }
        checkBackOffice(now);
        runToEnd({"atualizar", "123"});
        posted += kOrdersPerRound;
        checkBackOffice(posted);
        if (HasFailure()) break;
    }
    std::printf("kills: %d in %d rounds, %.1f s; violations: %d\n", kills, round, clock.elapsed() / 1000.0,
                violations);
    EXPECT_GE(kills, kWantedKills);
    EXPECT_EQ(violations, 0);
}

}  // namespace
