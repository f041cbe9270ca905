#include "receive/receivecommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "data/errors.h"
#include "data/filedigest.h"
#include "data/logcategories.h"
#include "receive/ftpclient.h"

namespace rp {

namespace {

const QString kArchivePrefix = QStringLiteral("BKP_");

// The first twelve characters of the listed name, with ".txt", must be the
// expected name: "VENDAS000123_2.txt" and "VENDAS000123.zip" are both the
// rep's, "VENDAS0001234.txt" is not.
bool isRepFile(const QString& name, const QString& expected) {
    return name.left(12) + QStringLiteral(".txt") == expected;
}

bool isPlainFileName(const QString& name) {
    return !name.contains(u'\\') && !name.contains(u'/') && !name.contains(u':');
}

// Gives the finished download its real name, replacing an older copy in one
// step: the import never sees a half-written file nor a missing one.
void replaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    if (ec)
        throw Error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(to, QString::fromStdString(ec.message())));
}

}  // namespace

struct ReceiveCommand::Impl {
    std::function<ConnectionSettings()> settings;
    QString workFolder;
    StatusFn status;
    std::function<void()> processEvents;
    FtpClient ftp;
    QVector<FileResult> results;
    ProgressFn progress;
    QString fetching;  // the step of the file being fetched, empty between transfers

    void transferred(qint64 received, qint64 total) const {
        if (progress && !fetching.isEmpty()) progress(Progress{fetching, received, total});
    }

    // The transfer of one file, told in bytes as it goes; returns its size.
    qint64 fetch(const QString& name, const QString& path) {
        fetching = QStringLiteral("Baixando ") + name;
        struct EndOfTransfer {
            QString& step;
            ~EndOfTransfer() { step.clear(); }
        } endOfTransfer{fetching};
        ftp.get(name, path);
        const qint64 size = QFileInfo(path).size();
        transferred(size, size);
        return size;
    }

    void show(const QString& text) const {
        if (status) status(text);
    }

    // Fetches one listed name; true when it arrived and was archived.
    //
    // The download goes to a hidden ".<name>.part" beside its final place
    // (the import's "Vendas*.txt" never picks it up) and takes its real name
    // only after the server's copy has been archived. A failure anywhere
    // leaves no new local file and an older local copy untouched; the
    // server's copy then keeps its name and is fetched again next time.
    bool receiveOne(const QString& name) {
        const QDir folder(workFolder);
        const QString localPath = folder.filePath(name);
        const QString partPath = folder.filePath(QStringLiteral(".") + name + QStringLiteral(".part"));
        show(QStringLiteral("Baixando ") + name);
        results.append(FileResult{});
        FileResult& result = results.last();
        result.name = name;
        try {
            const QFileInfo local(localPath);
            if (local.exists() && !local.isFile())
                throw Error(QStringLiteral("%1 existe e não é um arquivo").arg(localPath));
            QFile::remove(partPath);  // left by a run that was cut off
            result.size = fetch(name, partPath);
            result.sha256 = sha256OfFile(partPath);
            show(QStringLiteral("Baixando ") + name);
            ftp.rename(name, kArchivePrefix + name);
            try {
                replaceFile(partPath, localPath);
            } catch (const Error&) {
                // The only complete copy is the one we could not put in
                // place: give the server's copy its name back so the next
                // run fetches it again.
                try {
                    ftp.rename(kArchivePrefix + name, name);
                } catch (const Error&) {
                }
                throw;
            }
            result.archiveName = kArchivePrefix + name;
            return true;
        } catch (const Error& e) {
            result.error = e.text();
            result.size = 0;
            result.sha256.clear();
            QFile::remove(partPath);
            show(QStringLiteral("Erro em ") + name);
            return false;
        }
    }
};

ReceiveCommand::ReceiveCommand(std::function<ConnectionSettings()> settings, QString workFolder,
                               StatusFn status, std::function<void()> processEvents)
    : d_(std::unique_ptr<Impl>(new Impl{std::move(settings),
                                        std::move(workFolder),
                                        std::move(status),
                                        std::move(processEvents),
                                        {},
                                        {},
                                        {},
                                        {}})) {
    Impl* d = d_.get();
    d_->ftp.setProgressHandler([d](qint64 received, qint64 total) {
        d->transferred(received, total);
        if (d->processEvents) d->processEvents();
    });
}

void ReceiveCommand::setProgress(ProgressFn progress) {
    d_->progress = std::move(progress);
}

ReceiveCommand::~ReceiveCommand() = default;

const QVector<ReceiveCommand::FileResult>& ReceiveCommand::results() const {
    return d_->results;
}

QStringList ReceiveCommand::journalLines() const {
    QStringList lines;
    for (const FileResult& r : d_->results) {
        if (r.error.isEmpty())
            lines << QStringLiteral("%1: %2 bytes, SHA-256 %3; no servidor: %4")
                         .arg(r.name)
                         .arg(r.size)
                         .arg(r.sha256, r.archiveName);
        else
            lines << QStringLiteral("%1: falhou: %2").arg(r.name, r.error);
    }
    return lines;
}

int ReceiveCommand::run(const QString& code) {
    d_->results.clear();
    d_->show(QStringLiteral("Vendedor: ") + code);
    d_->show(QStringLiteral("Conectando ao Servidor"));
    const ConnectionSettings settings = d_->settings ? d_->settings() : ConnectionSettings{};

    // Every run has its own connection and closes it however it ends, so a
    // run cut short by a refused directory leaves nothing behind for the next.
    FtpClient& ftp = d_->ftp;
    ftp.disconnect();
    struct Disconnect {
        FtpClient& ftp;
        ~Disconnect() { ftp.disconnect(); }
    } disconnectOnExit{ftp};

    // Where and as whom; the password never goes to the log.
    qCInfo(lcReceive).noquote() << QStringLiteral(
                                       "Vendedor %1: servidor %2, porta %3, usuário %4, %5, "
                                       "diretório %6")
                                       .arg(code, settings.ftp)
                                       .arg(settings.porta)
                                       .arg(settings.usuario,
                                            settings.sftp()  ? QStringLiteral("SFTP")
                                            : settings.tls() ? QStringLiteral("FTPS")
                                                             : QStringLiteral("FTP"),
                                            settings.diretorio);
    try {
        ftp.connect(settings);
    } catch (const Error& e) {
        qCWarning(lcReceive).noquote() << QStringLiteral("Conexão: ") + e.text();
        d_->show(e.text());
    }

    // Not guarded: without a connection this fails too, and its error ends the run.
    ftp.changeDirectory(settings.diretorio);

    // A refused listing is not reported; the walk then has no names, never
    // names from an earlier run.
    QStringList names;
    try {
        names = ftp.listNames();
    } catch (const Error&) {
        names.clear();
    }
    if (d_->processEvents) d_->processEvents();

    const QString expected = QStringLiteral("VENDAS") + code + QStringLiteral(".txt");
    int received = 0;
    const qsizetype count = names.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& name = names.at(i);
        if (!isRepFile(name, expected)) continue;
        if (!isPlainFileName(name)) continue;
        if (d_->receiveOne(name)) ++received;
    }

    ftp.disconnect();
    d_->show(QString::number(received) + QStringLiteral(" Arquivo(s) Recebido(s) com Sucesso!"));
    return received;
}

}  // namespace rp
