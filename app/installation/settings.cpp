/*
 * Reads and changes the program's ini file. Reading opens a fresh QSettings on path_ and gives
 * text or a default; conexao() builds on valor(), turning that text into checked numbers, a
 * protocol and absolute paths, and decrypts the password last. Single changes are checked against
 * the same limits and then go through IniEditor, while writeNew() uses QSettings to fill a new
 * file. The password passes through PasswordSeal in both directions, with a key found by the
 * settings file's folder, so that file must have its final folder before a password is stored.
 */
#include "app/installation/settings.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

#include "app/installation/inieditor.h"
#include "app/installation/passwordseal.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/installation.h"

namespace rp {

namespace {

// A hand-edited value with a comma reads back as a list; it is still one text to us.
QString readText(const QSettings& s, const QString& key, const QString& fallback = {}) {
    // The fallback stands in only for a key that is absent. A key written with nothing after the
    // equals sign gives an empty text, so a blank PORTA is later refused by wholeNumber() instead
    // of becoming the default. An unquoted a,b arrives as the list {a, b} and leaves as "a,b".
    const QVariant v = s.value(key);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// Both limits are inclusive. Spaces around the number are dropped, so " 22 " gives 22, while an
// empty text, "22x" or a number too large for an int makes toInt fail and ends in the same error
// as one out of range: 70000 with limits 1 to 65535 throws.
int wholeNumber(const QString& chave, const QString& text, int low, int high) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        throw Error(QStringLiteral("Valor inválido para %1: '%2' (um número de %3 a %4)")
                        .arg(chave, text)
                        .arg(low)
                        .arg(high));
    return n;
}

// Three outcomes: on, off, or no value for a text that is neither, such as "2". The caller decides
// what the third means: valor() takes it as off, conexao() and setConexao() refuse it. An empty
// text counts as off, so a blank TLS line is valid.
std::optional<bool> onOff(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == u"1" || t == u"sim" || t == u"s" || t == u"true" || t == u"on") return true;
    if (t.isEmpty() || t == u"0" || t == u"não" || t == u"nao" || t == u"n" || t == u"false" || t == u"off")
        return false;
    return std::nullopt;
}

// Case and outer spaces do not matter. An empty text is no protocol and gives nullopt, so a blank
// PROTOCOLO line is an error in conexao() and does not fall back to TLS.
std::optional<ConnectionSettings::Protocolo> protocolo(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == u"ftp") return ConnectionSettings::Protocolo::Ftp;
    if (t == u"ftps") return ConnectionSettings::Protocolo::Ftps;
    if (t == u"sftp") return ConnectionSettings::Protocolo::Sftp;
    return std::nullopt;
}

Error badProtocolo(const QString& text) {
    return Error(QStringLiteral("Valor inválido para PROTOCOLO: '%1' (ftp, ftps ou sftp)").arg(text));
}

}  // namespace

// The path in the user's folder is returned without looking whether the file is there;
// constructing a Settings from it is what reports a missing file.
QString Settings::defaultPath() {
    // A copied installation folder keeps its settings beside the program.
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kFileName));
    if (QFileInfo::exists(beside)) return beside;
    return QDir(userFolder()).filePath(QString::fromLatin1(kFileName));
}

QString Settings::userFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("receber-pedidos"));
}

QString Settings::userDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("receber-pedidos"));
}

bool Settings::programFolderTakesSalesFiles() {
    const QString folder = QCoreApplication::applicationDirPath();
    // The administrator may write these, but a program installed there
    // never keeps its work in them.
    static const QStringList installed = {
        QStringLiteral("/usr/bin"),  QStringLiteral("/usr/local/bin"),  QStringLiteral("/bin"),
        QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")};
    // The canonical path has its links resolved, so where /bin is a link to /usr/bin the program's
    // folder is still found in the list. This test comes before access(), which would say yes to
    // an administrator.
    if (installed.contains(QFileInfo(folder).canonicalFilePath())) return false;
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

// The path is made absolute once, so a later change of the current directory does not move the
// settings file, nor the key and relative locations that are taken from its folder. A directory
// with that name is refused as well.
Settings::Settings(const QString& iniPath) : path_(QFileInfo(iniPath).absoluteFilePath()) {
    if (!QFileInfo(path_).isFile())
        throw Error(QStringLiteral("Arquivo de configuração não encontrado: %1")
                        .arg(QDir::toNativeSeparators(path_)));
    // QSettings reads a file it may not open as an empty one; every later
    // error would then be about what it seems to lack.
    QFile file(path_);
    // Opened only to learn whether it can be read; the handle closes when the constructor ends,
    // and later reads open the file again.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o arquivo de configuração %1. Dê a este usuário "
                                   "permissão de leitura no arquivo (%2)")
                        .arg(QDir::toNativeSeparators(path_), file.errorString()));
}

// QSettings adds to a file that already exists at iniPath and keeps its other keys, so the caller
// has to make sure none is left there. If sealing the password fails, the exception leaves a file
// behind with an empty SENHA, and removing it is up to the caller.
void Settings::writeNew(const QString& iniPath, const QMap<QString, QString>& bancos, const QString& pasta,
                        const QString& regional, const ConnectionSettings& conexao) {
    {
        // The block ends the life of this QSettings before setSenha() lets IniEditor change the
        // same file, so two writers never hold it at once.
        QSettings s(iniPath, QSettings::IniFormat);
        for (auto it = bancos.cbegin(); it != bancos.cend(); ++it)
            s.setValue(QStringLiteral("Bancos/") + it.key(), it.value());
        s.setValue(QStringLiteral("Geral/PASTA"), pasta);
        s.setValue(QStringLiteral("Geral/REGIONAL"), regional);
        s.setValue(QStringLiteral("Conexao/FTP"), conexao.ftp);
        s.setValue(QStringLiteral("Conexao/USUARIO"), conexao.usuario);
        s.setValue(QStringLiteral("Conexao/SENHA"), QString());
        s.setValue(QStringLiteral("Conexao/DIRETORIO"), conexao.diretorio);
        s.setValue(QStringLiteral("Conexao/PORTA"), conexao.porta);
        s.setValue(QStringLiteral("Conexao/TIMEOUT"), conexao.connectTimeoutSec);
        // Without a PROTOCOLO line, valor() reads TLS=1 back as ftps and TLS=0 as ftp. TLS has no
        // value for sftp, so that one needs its own key, which wins over TLS when read.
        s.setValue(QStringLiteral("Conexao/TLS"), conexao.tls() ? 1 : 0);
        if (conexao.sftp()) s.setValue(QStringLiteral("Conexao/PROTOCOLO"), QStringLiteral("sftp"));
        s.setValue(QStringLiteral("Conexao/CA"), conexao.caFile);
        // setValue() only changes QSettings' memory. The write happens in sync(), so status() can
        // tell of a full disk or a denied permission only after it.
        s.sync();
        if (s.status() != QSettings::NoError)
            throw Error(QStringLiteral("Não foi possível gravar o arquivo de configuração %1").arg(iniPath));
    }
    // Sealing needs the file in place: the key is kept beside it.
    if (!conexao.senha.isEmpty()) Settings(iniPath).setSenha(conexao.senha);
}

QString Settings::filePath() const {
    return path_;
}

QString Settings::folder() const {
    return QFileInfo(path_).absolutePath();
}

QString Settings::keyPath() const {
    // The key's name does not depend on the settings file's name: renaming the ini within its
    // folder keeps the password readable, while moving it elsewhere without the key makes senha()
    // throw.
    return QDir(folder()).filePath(QString::fromLatin1(kKeyFileName));
}

// valor() and setConexao() refuse a key that is not in this list. They compare in upper case, so a
// new key must be written that way here, and it also needs a branch in valor() if its default is
// not empty.
QStringList Settings::chavesConexao() {
    return {QStringLiteral("FTP"),           QStringLiteral("USUARIO"),     QStringLiteral("SENHA"),
            QStringLiteral("DIRETORIO"),     QStringLiteral("PORTA"),       QStringLiteral("TIMEOUT"),
            QStringLiteral("TLS"),           QStringLiteral("CA"),          QStringLiteral("PROTOCOLO"),
            QStringLiteral("CHAVE_SSH"),     QStringLiteral("KNOWN_HOSTS"), QStringLiteral("TENTATIVAS"),
            QStringLiteral("ESPERA_ESTAVEL")};
}

// Gives the text as stored, without checking it: PORTA=abc comes back as "abc" and only conexao()
// refuses it. The key may be given in any case.
QString Settings::valor(const QString& chaveDada) const {
    const QString chave = chaveDada.toUpper();
    // SENHA is in the list because it can be set, but here it counts as unknown so that its sealed
    // text is not handed out as a value; senha() and senhaDefinida() serve it.
    if (chave == u"SENHA" || !chavesConexao().contains(chave))
        throw Error(QStringLiteral("Chave desconhecida: %1").arg(chaveDada));
    const QSettings s(path_, QSettings::IniFormat);
    const ConnectionSettings defaults;
    if (chave == u"DIRETORIO") return readText(s, QStringLiteral("Conexao/DIRETORIO"), defaults.diretorio);
    // TLS=1 is what FTPS was called before PROTOCOLO; it counts only while PROTOCOLO is not there.
    if (chave == u"PROTOCOLO") {
        // With TLS=sim and no PROTOCOLO the answer is "ftps"; with TLS=1 and PROTOCOLO=ftp it is
        // "ftp". A TLS text that onOff() does not know gives "ftp" here, which is why conexao()
        // checks TLS on its own.
        const QString tls = readText(s, QStringLiteral("Conexao/TLS"), QStringLiteral("0"));
        return readText(s, QStringLiteral("Conexao/PROTOCOLO"),
                        onOff(tls).value_or(false) ? QStringLiteral("ftps") : QStringLiteral("ftp"));
    }
    if (chave == u"PORTA") {
        // The default port follows the protocol, so valor() calls itself once for PROTOCOLO; that
        // branch never asks for PORTA, so the recursion ends there. A written port wins:
        // PORTA=2121 stays 2121 after PROTOCOLO becomes sftp, and 22 applies only when the line is
        // absent.
        const bool sftp =
            protocolo(valor(QStringLiteral("PROTOCOLO"))) == ConnectionSettings::Protocolo::Sftp;
        return readText(s, QStringLiteral("Conexao/PORTA"),
                        sftp ? QStringLiteral("22") : QString::number(defaults.porta));
    }
    if (chave == u"KNOWN_HOSTS")
        return readText(s, QStringLiteral("Conexao/KNOWN_HOSTS"), QStringLiteral("~/.ssh/known_hosts"));
    if (chave == u"TENTATIVAS")
        return readText(s, QStringLiteral("Conexao/TENTATIVAS"), QString::number(defaults.tentativas));
    if (chave == u"ESPERA_ESTAVEL")
        return readText(s, QStringLiteral("Conexao/ESPERA_ESTAVEL"),
                        QString::number(defaults.esperaEstavelSec));
    if (chave == u"TIMEOUT")
        return readText(s, QStringLiteral("Conexao/TIMEOUT"), QString::number(defaults.connectTimeoutSec));
    if (chave == u"TLS") return readText(s, QStringLiteral("Conexao/TLS"), QStringLiteral("0"));
    // The keys that reach this point, FTP, USUARIO, CA and CHAVE_SSH, have an empty text as their
    // default.
    return readText(s, QStringLiteral("Conexao/") + chave);
}

// Looks only for stored text and does not open the key file, so true does not promise that senha()
// can decrypt it.
bool Settings::senhaDefinida() const {
    const QSettings s(path_, QSettings::IniFormat);
    return !readText(s, QStringLiteral("Conexao/SENHA")).isEmpty();
}

// Stops at the first bad value with an error that names its key. The limits here must match those
// in setConexao(), or a value accepted when set would be refused at the next run.
ConnectionSettings Settings::conexao() const {
    ConnectionSettings c;
    c.ftp = valor(QStringLiteral("FTP"));
    c.usuario = valor(QStringLiteral("USUARIO"));
    c.diretorio = valor(QStringLiteral("DIRETORIO"));
    c.porta = wholeNumber(QStringLiteral("PORTA"), valor(QStringLiteral("PORTA")), 1, 65535);
    c.connectTimeoutSec = wholeNumber(QStringLiteral("TIMEOUT"), valor(QStringLiteral("TIMEOUT")), 1, 3600);
    const QSettings s(path_, QSettings::IniFormat);
    // TLS matters only while PROTOCOLO is absent, so a bad TLS beside a written PROTOCOLO is
    // ignored. Without this check TLS=2 would quietly turn into a plain ftp connection.
    if (!s.contains(QStringLiteral("Conexao/PROTOCOLO")) && !onOff(valor(QStringLiteral("TLS"))))
        throw Error(
            QStringLiteral("Valor inválido para TLS: '%1' (0 ou 1)").arg(valor(QStringLiteral("TLS"))));
    const QString protocoloTexto = valor(QStringLiteral("PROTOCOLO"));
    const auto p = protocolo(protocoloTexto);
    if (!p) throw badProtocolo(protocoloTexto);
    c.protocolo = *p;
    c.caFile = localPath(valor(QStringLiteral("CA")));
    c.chaveSsh = localPath(valor(QStringLiteral("CHAVE_SSH")));
    c.knownHosts = localPath(valor(QStringLiteral("KNOWN_HOSTS")));
    c.tentativas = wholeNumber(QStringLiteral("TENTATIVAS"), valor(QStringLiteral("TENTATIVAS")), 1, 10);
    c.esperaEstavelSec =
        wholeNumber(QStringLiteral("ESPERA_ESTAVEL"), valor(QStringLiteral("ESPERA_ESTAVEL")), 0, 600);

    // Last, so the password is decrypted only once the other values have passed. A missing or
    // different key makes the whole call throw.
    c.senha = senha();
    return c;
}

// An empty name stays empty, meaning none was given; joined to the folder it would become the
// folder itself. With the settings in /srv/rp, "certs/../ca.pem" gives /srv/rp/ca.pem, and an
// absolute name keeps its place. Only "~" alone or before a slash means the home folder:
// "~x/ca.pem" is taken as a relative name.
QString Settings::localPath(const QString& written) const {
    if (written.isEmpty()) return {};
    if (written == u"~" || written.startsWith(QStringLiteral("~/")))
        return QDir::cleanPath(QDir::homePath() + written.mid(1));
    return QDir::cleanPath(QDir(folder()).absoluteFilePath(written));
}

QString Settings::senha() const {
    const QSettings s(path_, QSettings::IniFormat);
    const QString sealed = readText(s, QStringLiteral("Conexao/SENHA"));
    return sealed.isEmpty() ? QString() : PasswordSeal(keyPath()).decrypt(sealed);
}

void Settings::setConexao(const QString& chaveDada, const QString& valorDado) {
    const QString chave = chaveDada.toUpper();
    if (!chavesConexao().contains(chave))
        throw Error(QStringLiteral("Chave desconhecida: %1").arg(chaveDada));
    if (chave == u"SENHA") {
        setSenha(valorDado);
        return;
    }
    // What is stored is the plain form of the value, not the text typed: " 0021 " for PORTA
    // becomes 21, "sim" for TLS becomes 1 and " SFTP " becomes sftp. Keys without a check are
    // stored as given. The checks throw before IniEditor is reached, so a refused value leaves the
    // file alone.
    QString stored = valorDado;
    if (chave == u"PORTA") stored = QString::number(wholeNumber(chave, valorDado, 1, 65535));
    if (chave == u"TIMEOUT") stored = QString::number(wholeNumber(chave, valorDado, 1, 3600));
    if (chave == u"TLS") {
        const auto on = onOff(valorDado);
        if (!on) throw Error(QStringLiteral("Valor inválido para TLS: '%1' (0 ou 1)").arg(valorDado));
        stored = *on ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (chave == u"TENTATIVAS") stored = QString::number(wholeNumber(chave, valorDado, 1, 10));
    if (chave == u"ESPERA_ESTAVEL") stored = QString::number(wholeNumber(chave, valorDado, 0, 600));
    if (chave == u"PROTOCOLO") {
        if (!protocolo(valorDado)) throw badProtocolo(valorDado);
        stored = valorDado.trimmed().toLower();
    }
    IniEditor(path_).set(QStringLiteral("Conexao"), chave, stored);
}

// Encrypting comes before the edit: when the key cannot be read or created, the exception leaves
// the old password in the file.
void Settings::setSenha(const QString& senha) {
    // An empty password is stored as nothing at all: there is no secret to protect.
    const QString sealed = senha.isEmpty() ? QString() : PasswordSeal(keyPath()).encrypt(senha);
    IniEditor(path_).set(QStringLiteral("Conexao"), QStringLiteral("SENHA"), sealed);
}

QMap<QString, QString> Settings::bancos() const {
    QSettings s(path_, QSettings::IniFormat);
    QMap<QString, QString> result;
    s.beginGroup(QStringLiteral("Bancos"));
    // The value is looked up by the alias as written, and only the map's key is put in upper case.
    // Aliases that differ only in case therefore end as one entry, the later one replacing the
    // earlier.
    for (const QString& alias : s.childKeys()) result.insert(alias.toUpper(), readText(s, alias));
    s.endGroup();
    return result;
}

// A relative PASTA is joined to the settings file's folder, not to the current directory:
// "trabalho" in /srv/rp gives /srv/rp/trabalho. The folder is not created here.
QString Settings::pasta() const {
    const QSettings s(path_, QSettings::IniFormat);
    const QString p = readText(s, QStringLiteral("Geral/PASTA"));
    if (p.isEmpty()) {
        if (programFolderTakesSalesFiles()) return QCoreApplication::applicationDirPath();
        return QDir(folder()).filePath(installation::defaultWorkFolder());
    }
    return QDir::cleanPath(QDir(folder()).absoluteFilePath(p));
}

QString Settings::regional() const {
    const QSettings s(path_, QSettings::IniFormat);
    return readText(s, QStringLiteral("Geral/REGIONAL"));
}

int Settings::esperaBloqueio() const {
    const QSettings s(path_, QSettings::IniFormat);
    // The default goes through the same check as a written value. A blank line is not the default:
    // it throws, as does 0 or 3601.
    return wholeNumber(QStringLiteral("ESPERA_BLOQUEIO"),
                       readText(s, QStringLiteral("Geral/ESPERA_BLOQUEIO"),
                                QString::number(DatabaseRegistry::kLockWaitDefaultSeconds)),
                       1, 3600);
}

}  // namespace rp
