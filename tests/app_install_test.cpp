// What a program finds where it is installed: its settings file (--config,
// beside the program, or the user's configuration folder), the work folder
// when PASTA is empty, and its icon. The program is copied into a folder of
// the test's own, so "beside the program" is a place the test controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include "app/installation/demodata.h"
#include "support/program.h"
#include "ui/svgpicture.h"

namespace {

using rp::test::Outcome;

void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("bin"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(RP_PROGRAM), program()));
    }
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    QString program() const { return path(QStringLiteral("bin/receber-pedidos")); }
    Outcome run(const QStringList& args, const QStringList& env, bool asNobody = false) {
        return rp::test::runProgram(program(), args, {}, 60000, asNobody, env);
    }

    QTemporaryDir dir_;
};

// Which settings file a command reads: each candidate names another FTP server.
TEST_F(InstallTest, SettingsFileIsGivenBesideTheProgramOrInTheUsersFolder) {
    const QString beside = path(QStringLiteral("bin/receber-pedidos.ini"));
    const QString xdg = path(QStringLiteral("xdg/receber-pedidos/receber-pedidos.ini"));
    const QString home = path(QStringLiteral("home/.config/receber-pedidos/receber-pedidos.ini"));
    const QString given = path(QStringLiteral("outra/receber-pedidos.ini"));
    const QStringList xdgSet{QStringLiteral("XDG_CONFIG_HOME=") + path(QStringLiteral("xdg")),
                             QStringLiteral("HOME=") + path(QStringLiteral("home"))};
    const QStringList xdgUnset{QStringLiteral("-XDG_CONFIG_HOME"),
                               QStringLiteral("HOME=") + path(QStringLiteral("home"))};
    const struct {
        const char* name;
        QStringList files;  // written, each with FTP=its own folder's name
        QStringList env;
        bool config;
        QString read;
    } cases[] = {
        {"--config first", {given, beside, xdg}, xdgSet, true, given},
        {"beside the program before the user's", {beside, xdg, home}, xdgSet, false, beside},
        {"XDG_CONFIG_HOME", {xdg, home}, xdgSet, false, xdg},
        {"~/.config without XDG_CONFIG_HOME", {xdg, home}, xdgUnset, false, home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : {beside, xdg, home, given}) QFile::remove(f);
        for (const QString& f : c.files)
            writeFile(f, "[Conexao]\nFTP=" + QFileInfo(f).absolutePath().toUtf8() + "\n");
        QStringList args{QStringLiteral("configurar"), QStringLiteral("FTP")};
        if (c.config) args = QStringList{QStringLiteral("--config"), given} + args;
        const Outcome r = run(args, c.env);
        EXPECT_EQ(r.code, 0) << r.err.constData();
        EXPECT_EQ(r.out.trimmed(), QFileInfo(c.read).absolutePath().toUtf8());
    }

    // None: the error names where the user's settings are looked for.
    for (const QString& f : {beside, xdg, home, given}) QFile::remove(f);
    const Outcome none = run({QStringLiteral("configurar"), QStringLiteral("FTP")}, xdgSet);
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(xdg.toUtf8())) << none.err.constData();
}

// An empty PASTA is the program's folder when it can be written (a copied
// installation folder), and trabalho/ beside the settings file when it
// cannot (an installed program). The sales file waits in trabalho/.
TEST_F(InstallTest, EmptyPastaIsTheProgramsFolderOnlyWhenItCanBeWritten) {
    const QString inst = path(QStringLiteral("inst"));
    ASSERT_EQ(run({QStringLiteral("iniciar"), inst, QStringLiteral("--demo")}, {}).code, 0);
    const QString ini = QDir(inst).filePath(QStringLiteral("receber-pedidos.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray settings = f.readAll();
    f.close();
    ASSERT_TRUE(settings.contains("PASTA=trabalho\n"));
    writeFile(ini, QByteArray(settings).replace("PASTA=trabalho\n", "PASTA=\n"));
    const QString waiting = QDir(inst).filePath(QStringLiteral("trabalho/VENDAS000123_0001.txt"));
    ASSERT_TRUE(QFile::copy(
        QDir(rp::DemoData::remoteDirectory(inst)).filePath(QStringLiteral("VENDAS000123_0001.txt")),
        waiting));
    const QStringList gerar{QStringLiteral("--config"), ini, QStringLiteral("gerar"), QStringLiteral("123")};

    // A folder the program can write: it looks there and finds nothing.
    const Outcome writable = run(gerar, {});
    EXPECT_EQ(writable.code, 0) << writable.err.constData();
    EXPECT_TRUE(writable.out.contains("Arquivos do Vendedor Não Encontrados")) << writable.out.constData();
    EXPECT_TRUE(QFile::exists(waiting));

    // One it cannot: trabalho/ beside the settings file. Root writes any
    // folder, so then the program runs as another user.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("chmod"),
                                    {QStringLiteral("-R"), QStringLiteral("a+rwX"), dir_.path()}),
                  0);
    }
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("bin")), QFile::ReadOwner | QFile::ExeOwner |
                                                                       QFile::ReadGroup | QFile::ExeGroup |
                                                                       QFile::ReadOther | QFile::ExeOther));
    const Outcome installed = run(gerar, {}, root);
    QFile::setPermissions(path(QStringLiteral("bin")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(installed.code, 0) << installed.err.constData();
    EXPECT_TRUE(installed.out.contains("pedidos recebidos")) << installed.out.constData();
    EXPECT_FALSE(QFile::exists(waiting));
    EXPECT_TRUE(
        QFile::exists(QDir(inst).filePath(QStringLiteral("trabalho/importados/VENDAS000123_0001.txt"))));
}

// The icon the windows show and the icon theme gets: a drawing, at any size.
TEST(ProgramIcon, DrawsAtTheSizesOfTheDesktop) {
    const QIcon icon = rp::SvgPicture::programIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 48, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.width(), size);
        int drawn = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(drawn, size * size / 4) << size;
        EXPECT_LT(drawn, size * size) << size;  // transparent around the drawing
    }
}

}  // namespace
