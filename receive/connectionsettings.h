#pragma once

#include <QString>

namespace rp {

// The connection settings record, read by "Receber" at the start of every run.
struct ConnectionSettings {
    // Where the devices leave the sales files on the server, unless DIRETORIO says otherwise.
    static inline const QString kDiretorioPadrao = QStringLiteral("/httpdocs/MobileQuorlen");

    QString ftp;  // host name or address
    QString usuario;
    QString senha;  // plain text in memory only; stored encrypted, never shown
    QString diretorio = kDiretorioPadrao;
    int porta = 21;
    int connectTimeoutSec = 30;  // [Conexao] TIMEOUT: seconds to connect
    int idleTimeoutSec = 120;    // seconds without progress before a step fails
    bool tls = false;            // [Conexao] TLS: explicit FTPS, certificate verified
    QString caFile;              // [Conexao] CA: CA bundle for the server's certificate; empty: the system's
};

}  // namespace rp
