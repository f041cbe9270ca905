// Settings file: defaults, values kept across a restart, the password at rest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/settings.h"
#include "data/errors.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ini_ = dir_.filePath(QStringLiteral("receber-pedidos.ini"));
        write(QByteArray("[Bancos]\nreceber=dados/receber\nRETAGUARDA=/srv/retaguarda\n"));
    }
    void write(const QByteArray& text) {
        QFile f(ini_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray fileText(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString ini_;
};

TEST_F(SettingsTest, UnsetConnectionValuesHaveTheirDefaults) {
    const rp::ConnectionSettings c = rp::Settings(ini_).conexao();
    EXPECT_EQ(c.ftp, QString());
    EXPECT_EQ(c.usuario, QString());
    EXPECT_EQ(c.senha, QString());
    EXPECT_EQ(c.diretorio, QStringLiteral("/httpdocs/MobileQuorlen"));
    EXPECT_EQ(c.porta, 21);
    EXPECT_EQ(c.connectTimeoutSec, 30);
    EXPECT_FALSE(c.tls);
    EXPECT_FALSE(rp::Settings(ini_).senhaDefinida());
}

TEST_F(SettingsTest, ValuesSurviveARestart) {
    const QString senha = QStringLiteral("sênha:ç=/+ 1");
    {
        rp::Settings s(ini_);
        s.setConexao(QStringLiteral("FTP"), QStringLiteral("ftp.exemplo.com.br"));
        s.setConexao(QStringLiteral("usuario"), QStringLiteral("escritório"));
        s.setConexao(QStringLiteral("DIRETORIO"), QStringLiteral("/vendas, novas"));
        s.setConexao(QStringLiteral("PORTA"), QStringLiteral("2121"));
        s.setConexao(QStringLiteral("TIMEOUT"), QStringLiteral("15"));
        s.setConexao(QStringLiteral("TLS"), QStringLiteral("1"));
        s.setConexao(QStringLiteral("CA"), QStringLiteral("certs/ca.pem"));
        s.setSenha(senha);
    }
    const rp::ConnectionSettings c = rp::Settings(ini_).conexao();
    EXPECT_EQ(c.ftp, QStringLiteral("ftp.exemplo.com.br"));
    EXPECT_EQ(c.usuario, QStringLiteral("escritório"));
    EXPECT_EQ(c.diretorio, QStringLiteral("/vendas, novas"));
    EXPECT_EQ(c.porta, 2121);
    EXPECT_EQ(c.connectTimeoutSec, 15);
    EXPECT_TRUE(c.tls);
    EXPECT_EQ(c.caFile, dir_.filePath(QStringLiteral("certs/ca.pem")));
    EXPECT_EQ(c.senha, senha);
    // The other sections are kept.
    EXPECT_EQ(rp::Settings(ini_).bancos().value(QStringLiteral("RECEBER")), QStringLiteral("dados/receber"));
}

TEST_F(SettingsTest, PasswordIsStoredSealedWithAnOwnerOnlyKey) {
    const QString senha = QStringLiteral("Segredo-Forte-42");
    rp::Settings s(ini_);
    s.setSenha(senha);
    const QByteArray first = fileText(ini_);
    EXPECT_FALSE(first.contains(senha.toUtf8()));
    EXPECT_FALSE(first.contains(senha.toUtf8().toBase64()));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(s.keyPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QFileInfo(s.keyPath()).dir(), QFileInfo(ini_).dir());

    // A fresh nonce every time: the same password never gives the same text.
    s.setSenha(senha);
    EXPECT_NE(fileText(ini_), first);
    EXPECT_EQ(s.senha(), senha);
}

TEST_F(SettingsTest, PasswordWithoutItsKeyIsAnErrorThatDoesNotShowIt) {
    const QString senha = QStringLiteral("NaoMostrar123");
    rp::Settings s(ini_);
    s.setSenha(senha);

    // Another installation's key.
    QFile key(s.keyPath());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write(QByteArray(32, 'k'));
    key.close();
    try {
        s.conexao();
        FAIL() << "a password sealed with another key was read";
    } catch (const rp::Error& e) {
        EXPECT_FALSE(e.text().contains(senha));
    }

    ASSERT_TRUE(QFile::remove(s.keyPath()));
    EXPECT_THROW(s.senha(), rp::Error);
    // The file itself still holds nothing readable.
    EXPECT_FALSE(fileText(ini_).contains(senha.toUtf8()));
}

TEST_F(SettingsTest, BadValuesAreRefusedAndLeaveTheStoredOne) {
    rp::Settings s(ini_);
    s.setConexao(QStringLiteral("PORTA"), QStringLiteral("2121"));
    const struct {
        const char* chave;
        const char* valor;
    } bad[] = {{"PORTA", "abc"},  {"PORTA", "0"},    {"PORTA", "70000"},
               {"TIMEOUT", "-1"}, {"TLS", "talvez"}, {"SERVIDOR", "x"}};
    for (const auto& b : bad)
        EXPECT_THROW(s.setConexao(QString::fromLatin1(b.chave), QString::fromLatin1(b.valor)), rp::Error)
            << b.chave << "=" << b.valor;
    EXPECT_EQ(s.conexao().porta, 2121);
    EXPECT_FALSE(s.conexao().tls);
}

TEST_F(SettingsTest, WorkFolderAndLocations) {
    write(QByteArray("[Bancos]\nreceber=dados/receber\n[Geral]\nPASTA=trabalho\nREGIONAL=en_US\n"));
    rp::Settings s(ini_);
    EXPECT_EQ(s.pasta(), dir_.filePath(QStringLiteral("trabalho")));
    EXPECT_EQ(s.regional(), QStringLiteral("en_US"));
    EXPECT_EQ(s.bancos().keys(), QStringList{QStringLiteral("RECEBER")});

    write(QByteArray("[Geral]\nPASTA=/srv/pedidos\n"));
    EXPECT_EQ(rp::Settings(ini_).pasta(), QStringLiteral("/srv/pedidos"));

    write(QByteArray("[Geral]\n"));
    EXPECT_EQ(rp::Settings(ini_).pasta(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(rp::Settings(ini_).regional(), QString());
}

TEST_F(SettingsTest, MissingFileIsAnError) {
    EXPECT_THROW(rp::Settings(dir_.filePath(QStringLiteral("nao-existe.ini"))), rp::Error);
}

}  // namespace
