#pragma once

#include <QMap>
#include <QString>

#include "receive/connectionsettings.h"

namespace rp {

// receber-pedidos.ini: [Conexao] FTP, USUARIO, SENHA (encrypted), DIRETORIO,
// PORTA, TIMEOUT, TLS, CA; [Bancos] one location per alias; [Geral] PASTA, REGIONAL.
//
// Every read goes to the file, so a value changed in the dialog or with
// `configurar` is the one the next run uses.
class Settings {
public:
    // --config FILE, else receber-pedidos.ini beside the program.
    static QString defaultPath();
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
    // FTP, USUARIO, DIRETORIO, PORTA, TIMEOUT, TLS, CA; throws rp::Error for an unknown key or a bad value,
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
    QString pasta() const;                  // absolute work folder
    QString regional() const;               // locale name, may be empty

private:
    QString path_;
};

}  // namespace rp
