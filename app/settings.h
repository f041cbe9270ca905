#pragma once

#include <QMap>
#include <QString>

#include "receive/connectionsettings.h"

namespace rp {

// receber-pedidos.ini: [Conexao] FTP, USUARIO, SENHA (encrypted), DIRETORIO,
// PORTA, TIMEOUT, TLS, CA; [Bancos] one location per alias; [Geral] PASTA, REGIONAL.
class Settings {
public:
    // --config FILE, else receber-pedidos.ini beside the program.
    static QString defaultPath();

    // Throws rp::Error when the file does not exist.
    explicit Settings(const QString& iniPath);

    QString filePath() const;
    QString folder() const;  // relative locations are taken from here

    ConnectionSettings conexao() const;  // SENHA decrypted in memory only
    // FTP, USUARIO, DIRETORIO, PORTA, TIMEOUT, TLS, CA; throws rp::Error for an unknown key or a bad value.
    void setConexao(const QString& chave, const QString& valor);
    void setSenha(const QString& senha);  // stored encrypted

    QMap<QString, QString> bancos() const;  // alias -> location as written
    QString pasta() const;                  // absolute work folder
    QString regional() const;               // locale name, may be empty

private:
    QString path_;
};

}  // namespace rp
