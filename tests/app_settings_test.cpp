// Settings file: defaults, values kept across a restart, the password at rest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/installation/inieditor.h"
#include "app/installation/settings.h"
#include "data/base/errors.h"

namespace {

// Checks the settings file from both sides: the values rp::Settings returns and the exact bytes it
// leaves on disk. Each test gets its own temporary folder, in which SetUp puts a small file
// holding only a [Bancos] section. A test then changes that file through setConexao or setSenha,
// or replaces its text with write, and usually reads it through a newly built rp::Settings, so
// that the answer comes from the file and not from an object's memory. The path in ini_ is shared
// by the helpers and the test body, and some tests point it at another file before calling write.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ini_ = dir_.filePath(QStringLiteral("receber-pedidos.ini"));
        // The first key is in lower case on purpose of the lookups below: bancos() hands it back
        // as RECEBER. With no [Conexao] section here, a test that sets nothing sees the defaults.
        write(QByteArray("[Bancos]\nreceber=dados/receber\nRETAGUARDA=/srv/retaguarda\n"));
    }
    // Replaces the whole file. The QFile closes when the helper returns, so the bytes are on disk
    // before the next read. A failed ASSERT_TRUE leaves only this helper, not the test that called
    // it.
    void write(const QByteArray& text) {
        QFile f(ini_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Returns the bytes as stored, without text conversion, so that CR LF, a byte-order mark and
    // blanks at line ends can be compared exactly. A file that cannot be opened gives an empty
    // array.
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
    EXPECT_FALSE(c.tls());
    // An absent password reads as an empty string above; senhaDefinida is what tells that none was
    // stored.
    EXPECT_FALSE(rp::Settings(ini_).senhaDefinida());
}

TEST_F(SettingsTest, ValuesSurviveARestart) {
    // Accented letters, a blank and the characters ':', '=', '/' and '+' must all come through
    // sealing and the INI syntax unchanged.
    const QString senha = QStringLiteral("sênha:ç=/+ 1");
    {
        // This object is gone at the end of the block, which stands for the program's exit: what
        // is read afterwards can only come from the files.
        rp::Settings s(ini_);
        s.setConexao(QStringLiteral("FTP"), QStringLiteral("ftp.exemplo.com.br"));
        // Key names are accepted in either case: this one is read back below as the same USUARIO.
        s.setConexao(QStringLiteral("usuario"), QStringLiteral("escritório"));
        // An unquoted comma makes QSettings read a list instead of one string, so this value fails
        // to come back unless it is written in quotes.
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
    EXPECT_TRUE(c.tls());
    // A relative certificate path is taken from the settings file's folder, not from the current
    // directory: certs/ca.pem becomes that folder followed by /certs/ca.pem.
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
    // Base64 is tested too, because an encoded password can be read by anyone who decodes it.
    EXPECT_FALSE(first.contains(senha.toUtf8().toBase64()));

    struct stat st {};
    // An assertion, since the mode bits in st mean nothing if the call failed.
    ASSERT_EQ(::stat(QFile::encodeName(s.keyPath()).constData(), &st), 0);
    // The mask drops the file-type bits from st_mode. What remains must be 0600: the owner reads
    // and writes, group and others get nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QFileInfo(s.keyPath()).dir(), QFileInfo(ini_).dir());

    // A fresh nonce every time: the same password never gives the same text.
    s.setSenha(senha);
    // Compares the whole file, in which only the sealed text can differ, as both calls stored the
    // same password.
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
    // Overwrites the key with 32 bytes of 'k', so the sealed text in the settings file no longer
    // belongs to the key beside it.
    key.write(QByteArray(32, 'k'));
    key.close();
    try {
        // conexao() opens the password along with the other values, so a wrong key makes the whole
        // call throw instead of returning settings with an empty or garbled password.
        s.conexao();
        FAIL() << "a password sealed with another key was read";
    } catch (const rp::Error& e) {
        // The message may reach a screen or a log, so it must not carry the password.
        EXPECT_FALSE(e.text().contains(senha));
    }

    // The second case is no key at all: senha() must throw here too, not report an empty password.
    ASSERT_TRUE(QFile::remove(s.keyPath()));
    EXPECT_THROW(s.senha(), rp::Error);
    // The file itself still holds nothing readable.
    EXPECT_FALSE(fileText(ini_).contains(senha.toUtf8()));
}

TEST_F(SettingsTest, BadValuesAreRefusedAndLeaveTheStoredOne) {
    rp::Settings s(ini_);
    // A valid port goes in first, so that the end of the test can tell a refused value from one
    // that replaced it.
    s.setConexao(QStringLiteral("PORTA"), QStringLiteral("2121"));
    // Several entries sit just outside a range: 0 and 11 for TENTATIVAS, -1 and 601 for
    // ESPERA_ESTAVEL. PORTA 70000 is a number but above 65535, the highest TCP port. "3s" begins
    // with a digit and must still be refused, not read as 3.
    const struct {
        const char* chave;
        const char* valor;
    } bad[] = {{"PORTA", "abc"},        {"PORTA", "0"},           {"PORTA", "70000"},
               {"TIMEOUT", "-1"},       {"TLS", "talvez"},        {"SERVIDOR", "x"},
               {"PROTOCOLO", "scp"},    {"TENTATIVAS", "0"},      {"TENTATIVAS", "11"},
               {"TENTATIVAS", "três"},  {"ESPERA_ESTAVEL", "-1"}, {"ESPERA_ESTAVEL", "601"},
               {"ESPERA_ESTAVEL", "3s"}};
    for (const auto& b : bad)
        EXPECT_THROW(s.setConexao(QString::fromLatin1(b.chave), QString::fromLatin1(b.valor)), rp::Error)
            << b.chave << "=" << b.valor;
    // Three bad ports were tried after 2121, and none of them reached the file; nor did the bad
    // TLS value checked next.
    EXPECT_EQ(s.conexao().porta, 2121);
    EXPECT_FALSE(s.conexao().tls());
}

// PROTOCOLO decides the transport; TLS, its older form, counts only while
// PROTOCOLO is absent. The SFTP files are taken from the settings file's
// folder or the home folder, as written.
TEST_F(SettingsTest, ProtocoloAndTheSftpKeys) {
    using P = rp::ConnectionSettings::Protocolo;
    // The default port follows the transport: 22 for SFTP, 21 for FTP and FTPS, and a PORTA line
    // overrides it, as 2222 does. Upper-case SFTP is understood as well. In the last case the TLS
    // value would be refused if set, yet it does no harm because PROTOCOLO is present.
    const struct {
        const char* conexao;
        P protocolo;
        int porta;
    } cases[] = {
        {"", P::Ftp, 21},
        {"TLS=1\n", P::Ftps, 21},
        {"TLS=0\nPROTOCOLO=ftps\n", P::Ftps, 21},
        {"TLS=1\nPROTOCOLO=ftp\n", P::Ftp, 21},
        {"TLS=1\nPROTOCOLO=SFTP\n", P::Sftp, 22},
        {"PROTOCOLO=sftp\nPORTA=2222\n", P::Sftp, 2222},
        {"TLS=talvez\nPROTOCOLO=sftp\n", P::Sftp, 22},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conexao);
        // A file of its own per case: QSettings keeps what it read of a file
        // whose size and time have not changed, and two cases may have both.
        ini_ = dir_.filePath(QStringLiteral("caso%1.ini").arg(++n));
        write(QByteArray("[Conexao]\n") + c.conexao);
        const rp::ConnectionSettings lido = rp::Settings(ini_).conexao();
        EXPECT_EQ(lido.protocolo, c.protocolo);
        EXPECT_EQ(lido.porta, c.porta);
    }

    // An empty [Conexao] section gives the defaults just as a missing one does.
    ini_ = dir_.filePath(QStringLiteral("padrao.ini"));
    write(QByteArray("[Conexao]\n"));
    const rp::ConnectionSettings padrao = rp::Settings(ini_).conexao();
    EXPECT_EQ(padrao.knownHosts, QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
    EXPECT_EQ(padrao.chaveSsh, QString());
    EXPECT_EQ(padrao.tentativas, 3);
    EXPECT_EQ(padrao.esperaEstavelSec, 3);

    rp::Settings s(ini_);
    // The blanks and capitals are removed before the value is stored, which is why valor() returns
    // "sftp" below.
    s.setConexao(QStringLiteral("PROTOCOLO"), QStringLiteral(" SFTP "));
    s.setConexao(QStringLiteral("CHAVE_SSH"), QStringLiteral("chaves/id_ed25519"));
    s.setConexao(QStringLiteral("KNOWN_HOSTS"), QStringLiteral("~/hosts"));
    s.setConexao(QStringLiteral("TENTATIVAS"), QStringLiteral("5"));
    // Zero is the lowest value allowed here and must stay distinct from an unset key, whose
    // default is 3.
    s.setConexao(QStringLiteral("ESPERA_ESTAVEL"), QStringLiteral("0"));
    EXPECT_EQ(s.valor(QStringLiteral("PROTOCOLO")), QStringLiteral("sftp"));
    EXPECT_EQ(s.valor(QStringLiteral("ESPERA_ESTAVEL")), QStringLiteral("0"));
    const rp::ConnectionSettings lido = s.conexao();
    EXPECT_TRUE(lido.sftp());
    // The two paths resolve differently: one without a leading '/' or '~' starts at the settings
    // file's folder, one beginning with "~/" at the home folder.
    EXPECT_EQ(lido.chaveSsh, dir_.filePath(QStringLiteral("chaves/id_ed25519")));
    EXPECT_EQ(lido.knownHosts, QDir::homePath() + QStringLiteral("/hosts"));
    EXPECT_EQ(lido.tentativas, 5);
    EXPECT_EQ(lido.esperaEstavelSec, 0);
}

TEST_F(SettingsTest, WorkFolderAndLocations) {
    write(QByteArray("[Bancos]\nreceber=dados/receber\n[Geral]\nPASTA=trabalho\nREGIONAL=en_US\n"));
    rp::Settings s(ini_);
    EXPECT_EQ(s.pasta(), dir_.filePath(QStringLiteral("trabalho")));
    EXPECT_EQ(s.regional(), QStringLiteral("en_US"));
    // Only the keys of [Bancos] are listed, in upper case; those of [Geral] do not leak in.
    EXPECT_EQ(s.bancos().keys(), QStringList{QStringLiteral("RECEBER")});

    // An absolute folder is used as it stands. The three texts of this test differ in length, so
    // QSettings notices each rewrite of the same file.
    write(QByteArray("[Geral]\nPASTA=/srv/pedidos\n"));
    EXPECT_EQ(rp::Settings(ini_).pasta(), QStringLiteral("/srv/pedidos"));

    write(QByteArray("[Geral]\n"));
    // Without PASTA the work folder is the one that holds the running program, not the settings
    // file's.
    EXPECT_EQ(rp::Settings(ini_).pasta(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(rp::Settings(ini_).regional(), QString());
}

// How long a statement waits for another program's lock: ten seconds unless
// set, a whole number of seconds from 1 to an hour otherwise.
TEST_F(SettingsTest, EsperaBloqueioIsWholeSecondsWithTenByDefault) {
    // Zero can mark a refusal because the valid range begins at 1. Both ends are tried: 3600 is
    // accepted, 3601 is not. A key present with nothing after '=' is refused, while an absent key
    // gives 10.
    const struct {
        const char* text;  // the [Geral] lines
        int seconds;       // 0: refused
    } cases[] = {{"", 10},
                 {"ESPERA_BLOQUEIO=3\n", 3},
                 {"ESPERA_BLOQUEIO= 60 \n", 60},
                 {"ESPERA_BLOQUEIO=3600\n", 3600},
                 {"ESPERA_BLOQUEIO=0\n", 0},
                 {"ESPERA_BLOQUEIO=3601\n", 0},
                 {"ESPERA_BLOQUEIO=dez\n", 0},
                 {"ESPERA_BLOQUEIO=\n", 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A file of its own each: rewritten within the same second, one file could read as before.
        const QString path = dir_.filePath(QStringLiteral("espera%1.ini").arg(++n));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Geral]\n") + c.text);
        f.close();
        if (c.seconds == 0) {
            EXPECT_THROW(rp::Settings(path).esperaBloqueio(), rp::Error);
        } else {
            EXPECT_EQ(rp::Settings(path).esperaBloqueio(), c.seconds);
        }
    }
}

// A new installation's file is written whole; every value must read back
// through the same keys the program reads.
TEST_F(SettingsTest, ANewFileReadsBackEveryValueWrittenInIt) {
    // This path does not exist yet: writeNew creates the file, and the one from SetUp is not used.
    const QString novo = dir_.filePath(QStringLiteral("novo.ini"));
    rp::ConnectionSettings c;
    c.ftp = QStringLiteral("ftp.exemplo.com.br");
    c.usuario = QStringLiteral("escritório");
    c.senha = QStringLiteral("Segredo-42");
    c.diretorio = QStringLiteral("/vendas");
    c.porta = 2121;
    c.connectTimeoutSec = 15;
    c.protocolo = rp::ConnectionSettings::Protocolo::Ftps;
    c.caFile = QStringLiteral("certs/ca.pem");
    // A server's URI with what an INI file treats specially (':', '=', '&', ',') in its query.
    const QString uri = QStringLiteral(
        "postgresql://pedidos@servidor:5432/retaguarda?sslmode=require&application_name=caixa,1");
    rp::Settings::writeNew(
        novo,
        {{QStringLiteral("RECEBER"), QStringLiteral("dados/receber")}, {QStringLiteral("RETAGUARDA"), uri}},
        QStringLiteral("trabalho"), QStringLiteral("en_US"), c);

    const rp::Settings s(novo);
    const rp::ConnectionSettings lido = s.conexao();
    EXPECT_EQ(lido.ftp, c.ftp);
    EXPECT_EQ(lido.usuario, c.usuario);
    EXPECT_EQ(lido.senha, c.senha);
    EXPECT_FALSE(fileText(novo).contains("Segredo"));  // sealed, never in plain text
    EXPECT_EQ(lido.diretorio, c.diretorio);
    EXPECT_EQ(lido.porta, 2121);
    EXPECT_EQ(lido.connectTimeoutSec, 15);
    // Protocolo::Ftps was written, and tls() is how it shows when read.
    EXPECT_TRUE(lido.tls());
    EXPECT_EQ(lido.caFile, dir_.filePath(QStringLiteral("certs/ca.pem")));
    // Database locations come back as written, still relative, whereas the certificate and the
    // work folder are resolved against the file's folder.
    EXPECT_EQ(s.bancos().value(QStringLiteral("RECEBER")), QStringLiteral("dados/receber"));
    EXPECT_EQ(s.bancos().value(QStringLiteral("RETAGUARDA")), uri);
    EXPECT_EQ(s.pasta(), dir_.filePath(QStringLiteral("trabalho")));
    EXPECT_EQ(s.regional(), QStringLiteral("en_US"));
}

TEST_F(SettingsTest, MissingFileIsAnError) {
    // The constructor itself throws, before any value is asked for.
    EXPECT_THROW(rp::Settings(dir_.filePath(QStringLiteral("nao-existe.ini"))), rp::Error);
}

// What an operator wrote by hand stays as written: a change touches its own
// key's line only, whatever else the file holds.
TEST_F(SettingsTest, AChangeRewritesOnlyItsOwnLine) {
    // Holds what a careless rewrite would alter: a Latin-1 byte that is not valid UTF-8, a comment
    // that looks like a PORTA line, a quoted value, a blank line between sections and a last line
    // without a line end.
    const QByteArray kept =
        "; servidor da matriz\n"
        "[Bancos]\n"
        "RECEBER = dados/receber\n"
        "[Conexao]\n"
        "FTP=antigo\n"
        "USUARIO=jo\xe3o\n"
        "# comentado: PORTA=21\n"
        "DIRETORIO=\"/vendas, novas\"\n"
        "\n"
        "[Geral]\n"
        "PASTA=trabalho";
    // Each case gives the full text before and after one setConexao call. A new key goes after the
    // last line of its section that is not blank: PORTA lands below DIRETORIO and above the empty
    // line before [Geral]. A missing section is added at the end after one empty line, and an
    // unfinished last line is first given the file's own kind of line end.
    const struct {
        const char* name;
        QByteArray before;
        const char* chave;
        const char* valor;
        QByteArray after;
    } cases[] = {
        {"existing key", kept, "FTP", "127.0.0.9", QByteArray(kept).replace("FTP=antigo", "FTP=127.0.0.9")},
        {"new key at the end of its section", kept, "PORTA", "2121",
         QByteArray(kept).replace("novas\"\n", "novas\"\nPORTA=2121\n")},
        {"spacing left of '=' kept", "[Conexao]\r\nFTP = a\r\nTLS=0\r\n", "FTP", "b",
         "[Conexao]\r\nFTP = b\r\nTLS=0\r\n"},
        {"last of a repeated key, the one that is read", "[Conexao]\nFTP=a\nFTP=b\n[Conexao]\nFTP=c\n", "FTP",
         "d", "[Conexao]\nFTP=a\nFTP=b\n[Conexao]\nFTP=d\n"},
        {"missing section, CR LF kept", "[Bancos]\r\nRECEBER=x", "FTP", "h",
         "[Bancos]\r\nRECEBER=x\r\n\r\n[Conexao]\r\nFTP=h\r\n"},
        {"value that needs quotes", "[Conexao]\nUSUARIO=a\n", "USUARIO", "loja;1",
         "[Conexao]\nUSUARIO=\"loja;1\"\n"},
        // Blanks and tabs at the ends of lines are the operator's too: kept byte for byte.
        {"trailing blanks and tabs of the other lines",
         "; servidor \t\n[Bancos] \t\nRECEBER=dados/receber  \n \t\n[Conexao]\t\nFTP=antigo\nUSUARIO=jo "
         "\t\nTLS=0\t",
         "FTP", "127.0.0.9",
         "; servidor \t\n[Bancos] \t\nRECEBER=dados/receber  \n \t\n[Conexao]\t\nFTP=127.0.0.9\nUSUARIO=jo "
         "\t\nTLS=0\t"},
        {"the same with CR LF", "[Conexao] \r\nFTP=a\r\nTLS=0 \t\r\n\t\r\n", "FTP", "b",
         "[Conexao] \r\nFTP=b\r\nTLS=0 \t\r\n\t\r\n"},
        {"new key after a line ending in blanks", "[Conexao]\nFTP=a \t\n\t\n[Geral]\nPASTA=x\t\n", "PORTA",
         "2121", "[Conexao]\nFTP=a \t\nPORTA=2121\n\t\n[Geral]\nPASTA=x\t\n"},
        {"new section after a last line ending in a tab", "[Bancos]\nRECEBER=x\t", "FTP", "h",
         "[Bancos]\nRECEBER=x\t\n\n[Conexao]\nFTP=h\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.before);
        rp::Settings(ini_).setConexao(QString::fromLatin1(c.chave), QString::fromLatin1(c.valor));
        EXPECT_EQ(fileText(ini_), c.after);
        // Correct bytes are not enough: the value must also be found by the reader, which for a
        // repeated key takes the last one.
        EXPECT_EQ(rp::Settings(ini_).valor(QString::fromLatin1(c.chave)), QString::fromLatin1(c.valor));
    }

    // The password as well: its line is the only one added.
    write(kept);
    rp::Settings(ini_).setSenha(QStringLiteral("segredo"));
    const QByteArray sealed = fileText(ini_);
    // The starting text has no SENHA line, so the first match is the one just added.
    const qsizetype at = sealed.indexOf("SENHA=");
    ASSERT_GE(at, 0);
    // Cuts the new line out without its line end. Its sealed text differs on every run, so the
    // expected file below is built around the line found, not around a fixed text.
    const QByteArray senhaLine = sealed.mid(at, sealed.indexOf('\n', at) - at);
    EXPECT_FALSE(senhaLine.contains("segredo"));
    EXPECT_EQ(sealed, QByteArray(kept).replace("novas\"\n", "novas\"\n" + senhaLine + "\n"));
    EXPECT_EQ(rp::Settings(ini_).senha(), QStringLiteral("segredo"));
}

// Each value comes back from QSettings exactly as it was given.
TEST_F(SettingsTest, WrittenValuesReadBackThroughQSettings) {
    // Each value has something INI syntax could change: separators, quotes, backslashes, a leading
    // '@', outer blanks, control characters or a line break. The literal with \x01 is split in two
    // because 'A' would otherwise be read as another hex digit. The null string at the end must
    // compare equal to an empty one.
    const QString values[] = {
        QStringLiteral("a,b"),
        QStringLiteral("x;y"),
        QStringLiteral(" lead"),
        QStringLiteral("trail "),
        QStringLiteral("q\"u\\o"),
        QStringLiteral("@arroba"),
        QStringLiteral("ação 😀"),
        QStringLiteral("tab\there"),
        QStringLiteral("trail\t"),
        QStringLiteral("\tlead"),
        QStringLiteral("trail \t "),
        QStringLiteral("#hash"),
        QStringLiteral("a=b"),
        QStringLiteral("\x01"
                       "A"),
        QStringLiteral("c:\\pasta\\"),
        QStringLiteral("linha\nnova"),
        QString(),
    };
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        rp::Settings(ini_).setConexao(QStringLiteral("USUARIO"), v);
        EXPECT_EQ(rp::Settings(ini_).valor(QStringLiteral("USUARIO")), v);
        // Whatever was written, the other section must still be readable.
        EXPECT_EQ(rp::Settings(ini_).bancos().value(QStringLiteral("RECEBER")),
                  QStringLiteral("dados/receber"));
    }
}

// A file a Windows editor saved begins with a byte-order mark: a change keeps
// it in front, whatever it adds, and the values read back.
TEST_F(SettingsTest, AByteOrderMarkIsKeptAndTheValuesReadBack) {
    const QByteArray bom = "\xEF\xBB\xBF";
    // Covers a new key, a changed key, a new section after existing text, and a file that is
    // nothing but the mark. In the last one the section follows the mark directly, with no empty
    // line before it.
    const struct {
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {bom + "[Conexao]\r\nFTP=a\r\n", bom + "[Conexao]\r\nFTP=a\r\nUSUARIO=maria\r\n"},
        {bom + "[Conexao]\r\nUSUARIO=jose\r\n", bom + "[Conexao]\r\nUSUARIO=maria\r\n"},
        {bom + "[Bancos]\nRECEBER=dados/receber\n",
         bom + "[Bancos]\nRECEBER=dados/receber\n\n[Conexao]\nUSUARIO=maria\n"},
        {bom, bom + "[Conexao]\nUSUARIO=maria\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.constData());
        write(c.before);
        rp::Settings(ini_).setConexao(QStringLiteral("USUARIO"), QStringLiteral("maria"));
        EXPECT_EQ(fileText(ini_), c.after);
        EXPECT_EQ(rp::Settings(ini_).valor(QStringLiteral("USUARIO")), QStringLiteral("maria"));
    }
    // Read without a change first: the mark must not hide the section header that follows it.
    write(bom + "[Conexao]\r\nFTP=a\r\n");
    EXPECT_EQ(rp::Settings(ini_).valor(QStringLiteral("FTP")), QStringLiteral("a"));
}

// QSettings reads a file again only when its size or modification time
// changed, and a file system's clock ticks in milliseconds: changes of the
// same size in quick succession must still each be seen by the next read.
TEST_F(SettingsTest, ChangesInQuickSuccessionAreEachSeenByTheNextRead) {
    int stale = 0;
    // Makes 100 rounds of three values each: the first uses u0000, u0001 and u0002.
    for (int i = 0; i < 300; i += 3) {
        // Pads to four digits, so every value has the same length and the file's size gives no
        // hint that it changed.
        const auto value = [](int n) { return QStringLiteral("u%1").arg(n, 4, 10, QLatin1Char('0')); };
        rp::Settings(ini_).setConexao(QStringLiteral("USUARIO"), value(i));
        // This read also leaves the current text in QSettings' memory, which the two changes that
        // follow must overcome.
        EXPECT_EQ(rp::Settings(ini_).valor(QStringLiteral("USUARIO")), value(i));
        rp::Settings(ini_).setConexao(QStringLiteral("USUARIO"), value(i + 1));
        rp::Settings(ini_).setConexao(QStringLiteral("USUARIO"), value(i + 2));
        // Counting lets all the rounds run and reports one total, instead of a failure for each
        // stale read.
        if (rp::Settings(ini_).valor(QStringLiteral("USUARIO")) != value(i + 2)) ++stale;
    }
    EXPECT_EQ(stale, 0);
}

TEST_F(SettingsTest, ALineThatCannotBeReadIsNamedAndTheFileKept) {
    const struct {
        QByteArray text;
        const char* named;
    } cases[] = {
        {"[Conexao]\nFTP=a\nlinha sem igual\nTLS=0\n", "linha 3 (\"linha sem igual\")"},
        {"[Conexao\nFTP=a\n", "linha 1 (\"[Conexao\")"},
        {"[Conexao]\n= sem chave\n", "linha 2 (\"= sem chave\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.constData());
        write(c.text);
        try {
            rp::Settings(ini_).setConexao(QStringLiteral("FTP"), QStringLiteral("127.0.0.9"));
            // Unlike FAIL(), this does not leave the test, so the comparison of the file's bytes
            // below still runs.
            ADD_FAILURE() << "the file was changed";
        } catch (const rp::SettingsFileError& e) {
            // The message must quote the bad line with its number and, checked next, give the
            // file's path, so that an operator can find it.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.named))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(ini_)) << e.text().toStdString();
        }
        EXPECT_EQ(fileText(ini_), c.text);
    }
}

}  // namespace
