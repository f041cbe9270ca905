#include "receive/errortext.h"

namespace rp {

QString ftpErrorSentence(CURLcode code, FtpStep step, int replyCode) {
    const bool transfer = step == FtpStep::Get || step == FtpStep::List;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return QStringLiteral("Servidor FTP não encontrado");
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral("O servidor FTP recusou a conexão");
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return transfer ? QStringLiteral("Transferência interrompida: o servidor FTP parou de responder")
                            : QStringLiteral("O servidor FTP não respondeu a tempo");
        case CURLE_LOGIN_DENIED:
            // 530 is a refused user or password; another refusal of the login
            // (a server that wants TLS first) is told in the server's words.
            return replyCode == 530 || replyCode == 0
                       ? QStringLiteral("Usuário ou senha recusados pelo servidor FTP")
                       : QString();
        case CURLE_REMOTE_ACCESS_DENIED:
            // libcurl's code for a refused CWD; at the login it is a refused user.
            if (step == FtpStep::Directory) return QStringLiteral("Diretório não encontrado no servidor FTP");
            if (step == FtpStep::Connect)
                return QStringLiteral("Usuário ou senha recusados pelo servidor FTP");
            return {};
        case CURLE_REMOTE_FILE_NOT_FOUND:
            // A refused RETR says more in the server's words (it may be a
            // permission, or the file being written).
            return step == FtpStep::Get ? QString()
                                        : QStringLiteral("Diretório não encontrado no servidor FTP");
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return transfer ? QStringLiteral("Transferência interrompida")
                            : QStringLiteral("A conexão com o servidor FTP caiu");
        case CURLE_FTP_WEIRD_SERVER_REPLY:
            // A greeting that never came whole, or another service on the port.
            return step == FtpStep::Connect ? QStringLiteral("O servidor FTP não respondeu como esperado")
                                            : QString();
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            return QStringLiteral("Certificado TLS do servidor FTP recusado");
        case CURLE_SSL_CONNECT_ERROR:
            return QStringLiteral("Falha na conexão segura (TLS) com o servidor FTP");
        case CURLE_USE_SSL_FAILED:
            return QStringLiteral("O servidor FTP não aceita conexão segura (TLS)");
        case CURLE_QUOTE_ERROR:
            // The commands sent before an operation: here, only the rename.
            if (step == FtpStep::Rename) return QStringLiteral("O servidor FTP recusou renomear o arquivo");
            return {};
        default:
            // 530 after the password whatever code libcurl gave.
            if (step == FtpStep::Connect && replyCode == 530)
                return QStringLiteral("Usuário ou senha recusados pelo servidor FTP");
            return {};
    }
}

}  // namespace rp
