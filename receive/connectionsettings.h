#pragma once

#include <QString>

namespace rp {

// The connection settings record, read by "Receber" at the start of every run.
struct ConnectionSettings {
    // Where the devices leave the sales files on the server, unless DIRETORIO says otherwise.
    static inline const QString kDiretorioPadrao = QStringLiteral("/httpdocs/MobileQuorlen");

    // [Conexao] PROTOCOLO: plain FTP, explicit FTPS (AUTH TLS, certificate
    // verified) or SFTP (host key checked against KNOWN_HOSTS).
    enum class Protocolo { Ftp, Ftps, Sftp };

    QString ftp;  // host name or address
    QString usuario;
    QString senha;  // plain text in memory only; stored encrypted, never shown
    QString diretorio = kDiretorioPadrao;
    int porta = 21;
    int connectTimeoutSec = 30;  // [Conexao] TIMEOUT: seconds to connect
    int idleTimeoutSec = 120;    // seconds without progress before a step fails
    Protocolo protocolo = Protocolo::Ftp;
    QString caFile;      // [Conexao] CA: CA bundle for the server's certificate; empty: the system's
    QString chaveSsh;    // [Conexao] CHAVE_SSH: private key file for SFTP; empty: log in with SENHA
    QString knownHosts;  // [Conexao] KNOWN_HOSTS: the SFTP server's host key must be in it
    int tentativas = 3;  // [Conexao] TENTATIVAS: tries of a step that failed for a passing reason
    int firstRetryDelayMs = 2000;  // wait before the second try; doubled before each further one
    // [Conexao] ESPERA_ESTAVEL: seconds between the two looks at a file's size
    // (and time) before it is fetched; 0 fetches at once.
    int esperaEstavelSec = 3;

    bool tls() const { return protocolo == Protocolo::Ftps; }
    bool sftp() const { return protocolo == Protocolo::Sftp; }
};

}  // namespace rp
