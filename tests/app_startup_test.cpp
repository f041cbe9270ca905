// Start-up of the window program, run as a separate process on the offscreen
// platform: a table or field that cannot be opened ends it with the error
// before the main window is shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace {

struct Outcome {
    int code = -1;
    QString err;
    bool finished = false;
    bool shown = false;  // the program said its main window is open
};

// The window program, with its support log in `stateHome`; one that shows its
// window never ends by itself, so it is waited on until it says the window
// is open (and then ended) or until it ends.
Outcome startWindow(const QString& ini, const QString& stateHome, const QStringList& qtOptions = {}) {
    const QString log = QDir(stateHome).filePath(QStringLiteral("receber-pedidos/receber-pedidos.log"));
    const auto windowOpen = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Janela principal aberta");
    };
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RP_PROGRAM), qtOptions + QStringList{QStringLiteral("--config"), ini});
    Outcome r;
    QElapsedTimer clock;
    clock.start();
    while (!r.finished && !r.shown && clock.elapsed() < 60000) {
        r.finished = p.waitForFinished(50);
        r.shown = windowOpen();
    }
    if (!r.finished) {
        // Still running with its window open: it neither failed nor ended on its own.
        r.finished = p.waitForFinished(200);
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
    }
    r.code = r.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void execSql(const QString& dbFile, const QString& sql) {
    // A unique name keeps this connection apart from the default one and from earlier calls.
    const QString name = QUuid::createUuid().toString();
    {
        // The query and the connection handle must be gone before removeDatabase, or Qt warns that
        // the connection is still in use; hence the inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QProcess p;
        p.start(QStringLiteral(RP_PROGRAM), {QStringLiteral("iniciar"), dir_.path()});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    }
    QString ini() const { return dir_.filePath(QStringLiteral("receber-pedidos.ini")); }
    QString state() const { return dir_.filePath(QStringLiteral("estado")); }
    QString db(const char* name) const {
        return dir_.filePath(QStringLiteral("dados/%1/banco.sqlite").arg(name));
    }
    QTemporaryDir dir_;
};

// Qt's own options are the window's: taken by its application object, refused by no one.
TEST_F(StartupTest, ACompleteInstallationShowsTheWindow) {
    const QStringList cases[] = {
        {},
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style=Fusion"),
         QStringLiteral("-reverse"), QStringLiteral("--verbose")},
    };
    for (const QStringList& qtOptions : cases) {
        const Outcome r = startWindow(ini(), state(), qtOptions);
        EXPECT_TRUE(r.shown) << qtOptions.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.finished) << qtOptions.join(' ').toStdString() << ": exit " << r.code << ": "
                                 << r.err.toStdString();
    }
}

TEST_F(StartupTest, WhatCannotBeOpenedEndsTheProgramWithItsName) {
    const struct {
        const char* database;
        const char* sql;
        const char* named;
    } cases[] = {
        {"retaguarda", "DROP TABLE Acadprod", "Acadprod"},
        {"pedidos", "DROP TABLE PEDDITEM", "PEDDITEM"},
        {"receber", "ALTER TABLE Pedidos DROP COLUMN CIDADE", "CIDADE"},
        {"retaguarda", "ALTER TABLE Acadvend DROP COLUMN COMISSAO1", "COMISSAO1"},
        {"retaguarda", "DROP INDEX PRODUTO", "PRODUTO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        QTemporaryDir copy;
        ASSERT_TRUE(copy.isValid());
        // A fresh installation for each case.
        QProcess p;
        p.start(QStringLiteral(RP_PROGRAM), {QStringLiteral("iniciar"), copy.path()});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_NO_FATAL_FAILURE(
            execSql(QDir(copy.path()).filePath(QStringLiteral("dados/%1/banco.sqlite").arg(c.database)),
                    QString::fromLatin1(c.sql)));
        const Outcome r = startWindow(QDir(copy.path()).filePath(QStringLiteral("receber-pedidos.ini")),
                                      QDir(copy.path()).filePath(QStringLiteral("estado")));
        ASSERT_TRUE(r.finished) << "the window came up";
        EXPECT_FALSE(r.shown);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.named))) << r.err.toStdString();
    }
}

TEST_F(StartupTest, MissingDatabaseOrSettingsEndTheProgram) {
    ASSERT_TRUE(QFile::remove(db("pedidos")));
    Outcome r = startWindow(ini(), state());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("pedidos"))) << r.err.toStdString();

    r = startWindow(dir_.filePath(QStringLiteral("outro.ini")), state());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("outro.ini"))) << r.err.toStdString();
}

}  // namespace
