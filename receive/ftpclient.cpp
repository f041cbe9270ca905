#include "receive/ftpclient.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

#include "data/base/logcategories.h"
#include "receive/errortext.h"
#include "receive/ftpwire.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace rp {

using namespace ftpwire;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Why the SFTP server's host key was not accepted, kept by onHostKey.
enum class HostKeyCheck { NotChecked, Known, Unknown, Changed };

}  // namespace

struct FtpClient::Impl {
    CURL* curl = nullptr;
    // The operations run through a multi handle of our own, which also
    // keeps the connection (and the login) from one operation to the next:
    // easy_perform waits up to a second at a time while a server is silent,
    // and a window must answer its "Parar" sooner than that.
    CURLM* multi = nullptr;
    bool connected = false;
    bool busy = false;
    bool sftp = false;
    bool mlsdRefused = false;  // the server answered MLSD with a refusal on this connection
    QByteArray baseUrl;        // ftp://host:port or sftp://host:port
    QString knownHosts;
    HostKeyCheck hostKey = HostKeyCheck::NotChecked;
    QString cwd = QStringLiteral("/");
    int idleTimeoutSec = 120;
    ProgressHandler progress;
    Clock::time_point lastProgress{};
    curl_off_t lastDownloaded = 0;  // what the last progress call was told
    curl_off_t lastTotal = 0;

    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray lastReply;     // last complete reply line of this operation
    QByteArray partialReply;  // a reply line still being received
    // An exception raised inside one of our callbacks: it must not cross
    // libcurl's C frames, so it is kept here and thrown again once the
    // transfer has returned.
    std::exception_ptr callbackError;

    // Where the body of an operation goes: a listing in memory or a local file.
    QByteArray* memorySink = nullptr;
    QFile* fileSink = nullptr;
    QString fileSinkError;

    ~Impl() { close(); }

    void close() noexcept {
        if (curl) {
            // The QUIT that cleanup sends must not call back into a window.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
            curl_easy_cleanup(curl);
            curl = nullptr;
        }
        if (multi) {
            curl_multi_cleanup(multi);  // closes the connection it kept
            multi = nullptr;
        }
        connected = false;
    }

    // The operator is told which kind of server spoke: the sentences are
    // written for FTP (and FTPS, which is FTP) and say SFTP over SFTP.
    QString said(QString text) const {
        if (sftp) {
            text.replace(QStringLiteral("servidor FTP"), QStringLiteral("servidor SFTP"));
            text.replace(QStringLiteral("Servidor FTP"), QStringLiteral("Servidor SFTP"));
            text.replace(QStringLiteral("Porta FTP"), QStringLiteral("Porta SFTP"));
            text.replace(QStringLiteral("cliente FTP"), QStringLiteral("cliente SFTP"));
            text.replace(QStringLiteral("operação FTP"), QStringLiteral("operação SFTP"));
        }
        return text;
    }

    void requireConnected() const {
        if (!connected || !curl) throw FtpError(said(QStringLiteral("Não conectado ao servidor FTP")));
    }

    QString resolve(const QString& path) const {
        const QString absolute = path.startsWith(u'/') ? path : cwd + u'/' + path;
        return QDir::cleanPath(absolute);
    }

    // ftp://host:port/%2Fa/b/ : the %2F makes the path absolute, so libcurl
    // sends "CWD /a/b" (one command, see CURLFTPMETHOD_SINGLECWD) whatever
    // directory the login put us in.
    //
    // Over SFTP every path in the URL is absolute already: sftp://host:port/a/b/.
    QByteArray directoryUrl(const QString& absolute) const {
        QByteArray url = baseUrl + (sftp ? "/" : "/%2F");
        const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
        for (const QString& part : parts) url += QUrl::toPercentEncoding(part) + '/';
        if (parts.isEmpty()) url += '/';
        return url;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * count;
        if (self->memorySink) {
            try {
                self->memorySink->append(data, qsizetype(bytes));
            } catch (...) {
                self->callbackError = std::current_exception();
                return 0;
            }
            return bytes;
        }
        if (self->fileSink) {
            if (self->fileSink->write(data, qint64(bytes)) != qint64(bytes)) {
                self->fileSinkError = self->fileSink->errorString();
                return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
            }
            return bytes;
        }
        return bytes;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        try {
            traceConversation(type, data, size);
        } catch (...) {
            // Support's trace never ends a transfer.
        }
        // Only the server's replies are kept. What we send is not: it holds
        // the password.
        if (type != CURLINFO_HEADER_IN) return 0;
        auto* self = static_cast<Impl*>(user);
        try {
            self->partialReply.append(data, qsizetype(size));
            qsizetype end;
            while ((end = self->partialReply.indexOf('\n')) >= 0) {
                QByteArray line = self->partialReply.left(end);
                self->partialReply.remove(0, end + 1);
                while (line.endsWith('\r')) line.chop(1);
                if (!line.isEmpty()) self->lastReply = line;
            }
        } catch (...) {
            if (!self->callbackError) self->callbackError = std::current_exception();
        }
        return 0;
    }

    // Only a host key that the known-hosts file holds for this host is
    // accepted; libcurl would refuse the others too, but could not say why.
    static int onHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match, void* user) {
        auto* self = static_cast<Impl*>(user);
        switch (match) {
            case CURLKHMATCH_OK:
                self->hostKey = HostKeyCheck::Known;
                return CURLKHSTAT_FINE;
            case CURLKHMATCH_MISMATCH:
                self->hostKey = HostKeyCheck::Changed;
                return CURLKHSTAT_REJECT;
            default:
                self->hostKey = HostKeyCheck::Unknown;
                return CURLKHSTAT_REJECT;
        }
    }

    static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                          curl_off_t) {
        auto* self = static_cast<Impl*>(user);
        self->lastDownloaded = downloaded;
        self->lastTotal = downloadTotal;
        return self->tell() ? 0 : 1;  // 1 ends the transfer; perform() throws the kept exception
    }

    // The progress handler, at most every kProgressInterval; false when it threw.
    bool tell() {
        if (!progress || callbackError) return !callbackError;
        const auto now = Clock::now();
        if (now - lastProgress < kProgressInterval) return true;
        lastProgress = now;
        try {
            progress(qint64(lastDownloaded), qint64(lastTotal));
        } catch (...) {
            callbackError = std::current_exception();
            return false;
        }
        return true;
    }

    // One operation on the easy handle, through the multi handle, waking at
    // least every kProgressInterval so the progress handler is called while
    // nothing arrives. A handler that throws ends the operation there.
    CURLcode run() {
        lastDownloaded = 0;
        lastTotal = 0;
        if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode rc = CURLE_OK;
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) break;
            if (curl_multi_poll(multi, nullptr, 0, int(kProgressInterval.count()), nullptr) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (!tell()) {
                rc = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) rc = message->data.result;
        // Mid-transfer (a handler that threw), this drops the connection.
        curl_multi_remove_handle(multi, curl);
        return rc;
    }

    // The text the operator sees: a refusal is told in the server's words
    // (the reply without its number), anything else in libcurl's.
    QString failureText(CURLcode rc) const {
        if (hostKey == HostKeyCheck::Unknown)
            return QStringLiteral(
                       "A chave do servidor SFTP não está no arquivo de hosts conhecidos %1: a conexão foi "
                       "recusada. Confira a chave com o administrador do servidor e acrescente-a a esse "
                       "arquivo (por exemplo, conectando-se uma vez com o ssh) ou indique outro arquivo em "
                       "KNOWN_HOSTS")
                .arg(knownHosts);
        if (hostKey == HostKeyCheck::Changed)
            return QStringLiteral(
                       "A chave do servidor SFTP mudou e não é a que está no arquivo de hosts conhecidos %1: "
                       "a conexão foi recusada, pois pode ser outro computador se passando pelo servidor. "
                       "Só troque a chave nesse arquivo depois de confirmar com o administrador do servidor "
                       "que ela mudou")
                .arg(knownHosts);
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        const bool negativeReply = lastReply.size() >= 3 && (lastReply[0] == '4' || lastReply[0] == '5') &&
                                   digit(lastReply[1]) && digit(lastReply[2]);
        if (negativeReply && !isTransportFailure(rc)) {
            const QString text = QString::fromUtf8(lastReply.mid(4)).trimmed();
            return text.isEmpty() ? QString::fromUtf8(lastReply) : text;
        }
        if (rc == CURLE_WRITE_ERROR && !fileSinkError.isEmpty())
            return QStringLiteral("Falha ao gravar o arquivo local: %1").arg(fileSinkError);
        const QString detail =
            errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
        if (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_FTP_ACCEPT_TIMEOUT)
            return said(QStringLiteral("O servidor FTP parou de responder (%1)").arg(detail));
        return detail;
    }

    struct Operation {
        QByteArray url;
        bool noBody = false;
        bool listOnly = false;
        QList<QByteArray> quote;   // commands sent before the operation's own
        QByteArray customRequest;  // a listing command other than LIST/NLST (MLSD)
        bool fileTime = false;     // ask for the file's modification time
        FtpStep step = FtpStep::Connect;
    };

    // sink: where a listing's bytes go, for this operation only.
    void perform(const Operation& op, QByteArray* sink = nullptr) {
        if (busy) throw FtpError(QStringLiteral("Uma operação FTP já está em andamento"));
        busy = true;
        memorySink = sink;
        struct Unbusy {
            bool& flag;
            QByteArray*& sink;
            ~Unbusy() {
                flag = false;
                sink = nullptr;
            }
        } unbusy{busy, memorySink};

        curl_slist* quote = nullptr;
        for (const QByteArray& command : op.quote) quote = curl_slist_append(quote, command.constData());
        struct FreeList {
            curl_slist*& list;
            ~FreeList() { curl_slist_free_all(list); }
        } freeList{quote};

        curl_easy_setopt(curl, CURLOPT_URL, op.url.constData());
        curl_easy_setopt(curl, CURLOPT_NOBODY, op.noBody ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, op.listOnly ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
        if (sftp) traceSftpOperation(op.url, op.quote, op.listOnly, op.noBody);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST,
                         op.customRequest.isEmpty() ? nullptr : op.customRequest.constData());
        curl_easy_setopt(curl, CURLOPT_FILETIME, op.fileTime ? 1L : 0L);

        errorBuffer[0] = '\0';
        lastReply.clear();
        partialReply.clear();
        fileSinkError.clear();
        callbackError = nullptr;
        const CURLcode rc = run();
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        if (callbackError) std::rethrow_exception(std::exchange(callbackError, nullptr));
        if (rc != CURLE_OK) {
            const QString detail = failureText(rc);
            long reply = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
            // A refused host key already has its own full sentence.
            const bool hostKeyRefused = hostKey == HostKeyCheck::Unknown || hostKey == HostKeyCheck::Changed;
            const QString sentence =
                hostKeyRefused ? QString() : said(ftpErrorSentence(rc, op.step, int(reply)));
            throw FtpError(sentence.isEmpty() ? detail : sentence, detail, int(rc));
        }
    }

    void open(const ConnectionSettings& s) {
        initCurlOnce();
        curl = curl_easy_init();
        multi = curl_multi_init();
        if (!curl || !multi) throw FtpError(said(QStringLiteral("Não foi possível iniciar o cliente FTP")));

        const QByteArray user = s.usuario.toUtf8();
        const QByteArray password = s.senha.toUtf8();
        const QByteArray caFile = QFile::encodeName(s.caFile);
        idleTimeoutSec = s.idleTimeoutSec > 0 ? s.idleTimeoutSec : 120;
        const long idle = idleTimeoutSec;

        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, sftp ? "sftp" : "ftp");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // only feeds onDebug; nothing is printed
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::onDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

        // libcurl copies string options, so the locals above may go.
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
        if (sftp) {
            // The host key is checked before anything else is sent: a server
            // that is not in the known-hosts file never sees the password.
            const QByteArray hosts = QFile::encodeName(knownHosts);
            curl_easy_setopt(curl, CURLOPT_SSH_KNOWNHOSTS, hosts.constData());
            curl_easy_setopt(curl, CURLOPT_SSH_KEYFUNCTION, &Impl::onHostKey);
            curl_easy_setopt(curl, CURLOPT_SSH_KEYDATA, this);
            if (s.chaveSsh.isEmpty()) {
                curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES,
                                 long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            } else {
                // With a key, SENHA is the key's passphrase (none when empty).
                const QByteArray key = QFile::encodeName(s.chaveSsh);
                curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
                curl_easy_setopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, key.constData());
                curl_easy_setopt(curl, CURLOPT_KEYPASSWD, password.constData());
            }
        } else if (!s.tls()) {
            curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");  // active mode, on the control connection's address
            curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
        }
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);

        // A server that stops answering ends the step instead of the
        // window waiting forever.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                         long(s.connectTimeoutSec > 0 ? s.connectTimeoutSec : 30));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, idle);
        curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, idle * 1000);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idle);

        if (s.tls()) {
            // AUTH TLS before USER/PASS, and PROT P for every data
            // connection; no fallback to plain text.
            //
            // Data connections are passive here: libcurl 7.87 and 7.88 never
            // start TLS on a data connection the server opened towards us
            // (curl issue 10666, fixed in 8.0), so an active transfer would
            // hang until the idle time-out. Passive is also what FTPS needs
            // behind NAT, where no firewall can read an encrypted PORT.
            curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
            curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!s.caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        }

        Operation login;
        login.url = baseUrl + '/';
        login.noBody = true;
        if (!sftp) login.quote = {QByteArrayLiteral("TYPE I")};
        perform(login);

        char* entry = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && entry[0] == '/')
            cwd = QDir::cleanPath(QString::fromUtf8(entry));
        else
            cwd = QStringLiteral("/");
        connected = true;
    }
};

FtpClient::FtpClient() : d_(std::make_unique<Impl>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::setProgressHandler(ProgressHandler handler) {
    d_->progress = std::move(handler);
}

void FtpClient::connect(const ConnectionSettings& settings) {
    if (d_->busy) throw FtpError(d_->said(QStringLiteral("Uma operação FTP já está em andamento")));
    d_->close();
    d_->sftp = settings.sftp();
    d_->mlsdRefused = false;
    if (settings.ftp.trimmed().isEmpty())
        throw FtpError(d_->said(QStringLiteral("Servidor FTP não informado")));
    if (!isPlainHost(settings.ftp))
        throw FtpError(d_->said(QStringLiteral("Servidor FTP inválido: %1").arg(settings.ftp)));
    if (settings.porta < 1 || settings.porta > 65535)
        throw FtpError(d_->said(QStringLiteral("Porta FTP inválida: %1").arg(settings.porta)));
    refuseControlCharacters(settings.usuario, QStringLiteral("O usuário"));
    refuseControlCharacters(settings.senha, QStringLiteral("A senha"));
    d_->hostKey = HostKeyCheck::NotChecked;
    if (d_->sftp) {
        d_->knownHosts = settings.knownHosts;
        if (d_->knownHosts.isEmpty())
            throw FtpError(QStringLiteral("Arquivo de hosts conhecidos (KNOWN_HOSTS) não informado"));
        // A file that is not there holds no key at all: saying the server's
        // key is unknown would send the operator looking at the wrong thing.
        if (!QFileInfo(d_->knownHosts).isFile())
            throw FtpError(
                QStringLiteral(
                    "O arquivo de hosts conhecidos %1 (KNOWN_HOSTS) não existe: crie-o com a chave "
                    "do servidor SFTP (por exemplo, conectando-se uma vez com o ssh) ou indique "
                    "outro arquivo em KNOWN_HOSTS")
                    .arg(d_->knownHosts));
        if (!settings.chaveSsh.isEmpty() && !QFile::exists(settings.chaveSsh))
            throw FtpError(QStringLiteral("Chave SSH não encontrada: %1").arg(settings.chaveSsh));
    }

    QString host = settings.ftp;
    if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
    d_->baseUrl =
        (d_->sftp ? "sftp://" : "ftp://") + host.toUtf8() + ':' + QByteArray::number(settings.porta);
    try {
        d_->open(settings);
    } catch (...) {
        d_->close();
        throw;
    }
}

bool FtpClient::isConnected() const {
    return d_->connected;
}

void FtpClient::disconnect() noexcept {
    d_->close();
}

void FtpClient::changeDirectory(const QString& directory) {
    d_->requireConnected();
    refuseControlCharacters(directory, QStringLiteral("O diretório"));
    const QString target = d_->resolve(directory);
    Impl::Operation op;
    op.url = d_->directoryUrl(target);
    op.step = FtpStep::Directory;
    // SFTP has no current directory and a bodiless request does not look
    // at the path: opening the directory for reading tells whether it is there.
    QByteArray listing;
    if (d_->sftp)
        op.listOnly = true;
    else
        op.noBody = true;
    d_->perform(op, d_->sftp ? &listing : nullptr);
    d_->cwd = target;
}

QString FtpClient::currentDirectory() const {
    return d_->cwd;
}

QStringList FtpClient::listNames() {
    d_->requireConnected();
    QByteArray listing;
    Impl::Operation op;
    op.url = d_->directoryUrl(d_->cwd);
    op.listOnly = true;
    op.step = FtpStep::List;
    d_->perform(op, &listing);

    QStringList names;
    for (QByteArray line : listing.split('\n')) {
        while (line.endsWith('\r')) line.chop(1);
        // An SFTP server lists the directory itself and its parent too.
        if (line.isEmpty() || (d_->sftp && (line == "." || line == ".."))) continue;
        names << QString::fromUtf8(line);
    }
    return names;
}

std::optional<QMap<QString, FtpClient::RemoteFile>> FtpClient::listDetails() {
    d_->requireConnected();
    if (d_->sftp || d_->mlsdRefused) return std::nullopt;
    QByteArray listing;
    Impl::Operation op;
    op.url = d_->directoryUrl(d_->cwd);
    op.customRequest = "MLSD";
    op.step = FtpStep::List;
    try {
        d_->perform(op, &listing);
    } catch (const FtpError& e) {
        // A server without MLSD says so in a reply; a connection that broke
        // is another matter and is told to the caller.
        if (e.isTransient()) throw;
        d_->mlsdRefused = true;
        return std::nullopt;
    }
    return parseMlsd(listing);
}

FtpClient::RemoteFile FtpClient::stat(const QString& remoteName) {
    d_->requireConnected();
    refuseControlCharacters(remoteName, QStringLiteral("O nome do arquivo"));
    if (remoteName.isEmpty()) throw FtpError(QStringLiteral("Nome de arquivo vazio"));
    const QString remote = d_->resolve(remoteName);
    const qsizetype slash = remote.lastIndexOf(u'/');
    Impl::Operation op;
    op.url = d_->directoryUrl(remote.left(slash)) + QUrl::toPercentEncoding(remote.mid(slash + 1));
    op.noBody = true;
    op.fileTime = true;
    op.step = FtpStep::Get;
    d_->perform(op);
    RemoteFile file;
    curl_off_t size = -1;
    curl_off_t modified = -1;
    if (curl_easy_getinfo(d_->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) == CURLE_OK) file.size = size;
    if (curl_easy_getinfo(d_->curl, CURLINFO_FILETIME_T, &modified) == CURLE_OK) file.modified = modified;
    return file;
}

void FtpClient::get(const QString& remoteName, const QString& localPath) {
    d_->requireConnected();
    refuseControlCharacters(remoteName, QStringLiteral("O nome do arquivo"));
    if (remoteName.isEmpty()) throw FtpError(QStringLiteral("Nome de arquivo vazio"));

    QFile file(localPath);
    if (file.exists()) throw FtpError(QStringLiteral("O arquivo local já existe: %1").arg(localPath));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw FtpError(QStringLiteral("Não foi possível criar %1: %2").arg(localPath, file.errorString()));

    const QString remote = d_->resolve(remoteName);
    const qsizetype slash = remote.lastIndexOf(u'/');
    Impl::Operation op;
    op.url = d_->directoryUrl(remote.left(slash)) + QUrl::toPercentEncoding(remote.mid(slash + 1));
    op.step = FtpStep::Get;
    d_->fileSink = &file;
    try {
        d_->perform(op);
        d_->fileSink = nullptr;
        // The file is complete only once it is on the disk: the caller
        // archives the server's copy next.
        if (!file.flush())
            throw FtpError(QStringLiteral("Falha ao gravar %1: %2").arg(localPath, file.errorString()));
#ifdef Q_OS_UNIX
        if (::fsync(file.handle()) != 0)
            throw FtpError(QStringLiteral("Falha ao gravar %1 no disco").arg(localPath));
#endif
        file.close();
    } catch (...) {
        d_->fileSink = nullptr;
        file.close();
        file.remove();
        throw;
    }
}

void FtpClient::rename(const QString& from, const QString& to) {
    d_->requireConnected();
    refuseControlCharacters(from, QStringLiteral("O nome do arquivo"));
    refuseControlCharacters(to, QStringLiteral("O novo nome do arquivo"));
    if (from.isEmpty() || to.isEmpty()) throw FtpError(QStringLiteral("Nome de arquivo vazio"));
    // Absolute names: the rename means the same whichever directory the
    // server is in.
    Impl::Operation op;
    op.url = d_->directoryUrl(d_->cwd);
    op.noBody = true;
    if (d_->sftp)
        op.quote = {"rename " + sftpQuoted(d_->resolve(from)) + ' ' + sftpQuoted(d_->resolve(to))};
    else
        op.quote = {"RNFR " + d_->resolve(from).toUtf8(), "RNTO " + d_->resolve(to).toUtf8()};
    op.step = FtpStep::Rename;
    d_->perform(op);
}

}  // namespace rp
