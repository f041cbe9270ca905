#pragma once

#include <QMap>
#include <QString>

#include "receive/connectionsettings.h"

namespace rp {

// receber-pedidos.ini: [Conexao] FTP, USUARIO, SENHA (encrypted), DIRETORIO,
// PORTA, TIMEOUT, PROTOCOLO, TLS, CA, CHAVE_SSH, KNOWN_HOSTS, TENTATIVAS; [Bancos] one location per alias;
// [Geral] PASTA, REGIONAL, ESPERA_BLOQUEIO.
//
// Every read goes to the file, so a value changed in the dialog or with
// `configurar` is the one the next run uses.
class Settings {
public:
    // Where the settings are without --config: receber-pedidos.ini beside the
    // program when there is one (a copied installation folder), else in the
    // user's folder.
    static QString defaultPath();
    // $XDG_CONFIG_HOME/receber-pedidos (~/.config/receber-pedidos).
    static QString userFolder();
    // $XDG_DATA_HOME/receber-pedidos (~/.local/share/receber-pedidos): the
    // databases and the work folder of an installation made by `iniciar`
    // without a folder.
    static QString userDataFolder();
    // Whether an empty PASTA means the program's own folder: only when this
    // user can write it and it is not one of the system's program folders
    // (an installed program).
    static bool programFolderTakesSalesFiles();
    static constexpr const char* kFileName = "receber-pedidos.ini";
    static constexpr const char* kKeyFileName = "receber-pedidos.key";

    // Throws rp::Error when the file does not exist.
    explicit Settings(const QString& iniPath);

    // A new settings file at iniPath, written whole: [Bancos] bancos, [Geral]
    // PASTA and REGIONAL, [Conexao] every key from conexao (SENHA sealed with
    // the key beside the file, nothing when conexao.senha is empty). Throws
    // rp::Error when it cannot be written.
    static void writeNew(const QString& iniPath, const QMap<QString, QString>& bancos, const QString& pasta,
                         const QString& regional, const ConnectionSettings& conexao);

    QString filePath() const;
    QString folder() const;   // relative locations are taken from here
    QString keyPath() const;  // receber-pedidos.key beside the settings file

    ConnectionSettings conexao() const;  // SENHA decrypted in memory only
    // FTP, USUARIO, DIRETORIO, PORTA, TIMEOUT, PROTOCOLO, TLS, CA, CHAVE_SSH, KNOWN_HOSTS,
    // TENTATIVAS; throws rp::Error for an unknown key or a bad value,
    // SettingsFileError when the file cannot be changed (it is then as it was).
    // SENHA is accepted too and goes through setSenha. Only that key's line changes.
    void setConexao(const QString& chave, const QString& valor);
    void setSenha(const QString& senha);  // stored encrypted; throws as setConexao

    // The stored text of a [Conexao] key other than SENHA (its default when unset).
    QString valor(const QString& chave) const;
    bool senhaDefinida() const;
    // The password decrypted, in memory only; "" when none is stored. Throws rp::Error when it cannot be
    // read.
    QString senha() const;
    // Keys `configurar` and the dialog may set, SENHA included.
    static QStringList chavesConexao();

    QMap<QString, QString> bancos() const;  // alias -> location as written
    // The absolute work folder: PASTA from the settings file's folder; when
    // PASTA is empty, the program's folder, or for an installed program
    // trabalho/ beside the settings file.
    QString pasta() const;
    QString regional() const;  // locale name, may be empty
    // [Geral] ESPERA_BLOQUEIO: the seconds any statement waits for another
    // program's lock (default 10). Throws rp::Error for a value that is not 1 to 3600.
    int esperaBloqueio() const;

private:
    // A file named in the settings: "~/" is the user's home, a relative name
    // is taken from the settings file's folder.
    QString localPath(const QString& written) const;

    QString path_;
};

}  // namespace rp
