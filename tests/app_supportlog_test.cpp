// The support log: where it is, what a line holds, rotation by size, --verbose,
// and that it never holds the password, whatever the program went through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/demodata.h"
#include "app/settings.h"
#include "app/supportlog.h"
#include "support/ftpserver.h"
#include "support/program.h"

namespace {

using rp::test::Outcome;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList lines(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QRegularExpression kLine(QStringLiteral(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z) \[([0-9a-f]{8})\] (rp\.\w+|[\w.]+) (INFO|AVISO|ERRO|DEPURA|FATAL): )"));

TEST(SupportLog, EveryLineHasTheTimeTheRunAndTheCategory) {
    const QByteArray out = rp::SupportLog::format(
        QDateTime::currentDateTime(), QStringLiteral("0a1b2c3d"), "rp.import", QtWarningMsg,
        QStringLiteral("gerar: erro\nArquivo VENDAS000123.txt, linha 4"));
    const QStringList got = lines(out);
    ASSERT_EQ(got.size(), 2);
    for (const QString& line : got) {
        const QRegularExpressionMatch m = kLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(2), QStringLiteral("0a1b2c3d"));
        EXPECT_EQ(m.captured(3), QStringLiteral("rp.import"));
        EXPECT_EQ(m.captured(4), QStringLiteral("AVISO"));
    }
    EXPECT_TRUE(got[1].endsWith(QStringLiteral(": Arquivo VENDAS000123.txt, linha 4")));
}

// Past its size the log moves to .1, .1 to .2; the oldest beyond `keep` goes.
// Nothing is lost in between, and the files are the user's alone.
TEST(SupportLog, RotatesBySizeKeepingAFewFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("estado/receber-pedidos/receber-pedidos.log"));
    {
        rp::SupportLog log(path, 1000, 2);
        for (int i = 0; i < 100; ++i)
            log.append(
                QStringLiteral("linha %1 ....................\n").arg(i, 3, 10, QLatin1Char('0')).toUtf8());
    }
    const QStringList names{path + QStringLiteral(".2"), path + QStringLiteral(".1"), path};
    QStringList kept;
    for (const QString& name : names) {
        ASSERT_TRUE(QFile::exists(name)) << name.toStdString();
        EXPECT_LE(QFileInfo(name).size(), 1000) << name.toStdString();
        kept += lines(fileBytes(name));
    }
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".3")));
    // The newest lines, in order, up to the last one written.
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.last().startsWith(QStringLiteral("linha 099")));
    const int first = kept.first().mid(6, 3).toInt();
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(kept[i].startsWith(QStringLiteral("linha %1").arg(first + i, 3, 10, QLatin1Char('0'))))
            << kept[i].toStdString();

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
