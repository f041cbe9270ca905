#include "receive/receivecommand.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "data/errors.h"
#include "data/filedigest.h"
#include "data/logcategories.h"
#include "receive/ftpclient.h"
#include "receive/ftperror.h"
#include "receive/receivelock.h"

namespace rp {

namespace {

const QString kArchivePrefix = QStringLiteral("BKP_");

// The first twelve characters of the listed name, with ".txt", must be the
// expected name: "VENDAS000123_2.txt" and "VENDAS000123.zip" are both the
// rep's, "VENDAS0001234.txt" is not.
bool isRepFile(const QString& name, const QString& expected) {
    return name.left(12) + QStringLiteral(".txt") == expected;
}

// The code of a sales file of any rep: the six characters after "VENDAS" in
// the first twelve. Empty for any other name.
QString repOf(const QString& name) {
    if (name.size() < 12 || !name.startsWith(QStringLiteral("VENDAS"))) return {};
    return name.mid(6, 6);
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
    QString fetching;            // the step of the file being fetched, empty between transfers
    ConnectionSettings current;  // this run's settings
    QStringList tries;           // journal lines of the tries that failed, and of the one after them
    QStringList details;         // the server's or libcurl's own words for each failure of the run
    StatusFn waiting;
    int attempt = 1;                // the try of the connection under way; 0: another step
    QElapsedTimer stepClock;        // since that try, or step, began
    qint64 shownSecond = -1;        // the last second told to `waiting`
    bool connectionFailed = false;  // the last run ended for want of a connection
    bool cancelled = false;
    bool renaming = false;  // a rename is never cut in the middle: the server may have done it

    void renameOnServer(const QString& from, const QString& to) {
        beginStep();
        renaming = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{renaming};
        ftp.rename(from, to);
    }

    // The operator reads the short sentence; the journal and standard error
    // get the words behind it.
    void keepDetail(const QString& what, const Error& e) {
        const auto* ftpError = dynamic_cast<const FtpError*>(&e);
        const QString detail = ftpError ? ftpError->detail() : e.text();
        if (detail != e.text())
            details << QStringLiteral("%1: %2 (%3)").arg(what, e.text(), detail);
        else
            details << QStringLiteral("%1: %2").arg(what, detail);
    }

    int tentativas() const { return std::max(1, current.tentativas); }

    // The wait before try number `next` (2, 3, ...): the first delay,
    // doubled for each further try. The window keeps repainting meanwhile.
    void waitBefore(int next) const {
        const qint64 ms = qint64(std::max(0, current.firstRetryDelayMs)) << std::min(next - 2, 10);
        const QDeadlineTimer deadline(ms);
        qint64 shown = -1;
        while (!deadline.hasExpired()) {
            const qint64 left = (deadline.remainingTime() + 999) / 1000;
            if (waiting && left != shown) {
                shown = left;
                waiting(QStringLiteral("Tentativa %1 de %2 falhou; nova tentativa em %3 s")
                            .arg(next - 1)
                            .arg(tentativas())
                            .arg(left));
            }
            if (processEvents) processEvents();
            if (cancelled) throw Cancelled();
            QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // A new try of the connection starts its clock; what it waits for is
    // told as the seconds go by, from the first.
    void beginTry(int n) {
        attempt = n;
        stepClock.start();
        shownSecond = -1;
        tellWaiting();
    }

    // Another step on the server (listing, rename): told only once it has
    // waited a whole second, so quick steps do not flicker in the bar.
    void beginStep() {
        attempt = 0;
        stepClock.start();
        shownSecond = -1;
    }

    void tellWaiting() {
        if (!waiting || !stepClock.isValid()) return;
        const qint64 second = stepClock.elapsed() / 1000;
        if (second == shownSecond || (attempt == 0 && second < 1)) return;
        shownSecond = second;
        const QString what = QStringLiteral("aguardando o servidor… %1 s").arg(second);
        waiting(attempt > 0 && tentativas() > 1
                    ? QStringLiteral("Tentativa %1 de %2: %3").arg(attempt).arg(tentativas()).arg(what)
                    : what.left(1).toUpper() + what.mid(1));
    }

    QString tryLine(const QString& step, int attempt, const QString& outcome) const {
        return QStringLiteral("Tentativa %1 de %2 (%3): %4")
            .arg(attempt)
            .arg(tentativas())
            .arg(step, outcome);
    }

    // Connects and changes to DIRETORIO, trying again while the failure is a
    // passing one. A connection that cannot be made is shown and the run
    // goes on to the directory change all the same, which then fails for
    // want of a connection and ends the run; a refused directory ends it too.
    void openSession() {
        for (int attempt = 1;; ++attempt) {
            beginTry(attempt);
            try {
                ftp.connect(current);
            } catch (const FtpError& e) {
                keepDetail(QStringLiteral("Conexão"), e);
                qCWarning(lcReceive).noquote() << details.last();
                show(e.text());
                tries << tryLine(QStringLiteral("conexão"), attempt, e.text());
                if (e.isTransient() && attempt < tentativas()) {
                    waitBefore(attempt + 1);
                    continue;
                }
            } catch (const Error& e) {
                keepDetail(QStringLiteral("Conexão"), e);
                qCWarning(lcReceive).noquote() << details.last();
                show(e.text());
                tries << tryLine(QStringLiteral("conexão"), attempt, e.text());
            }
            try {
                ftp.changeDirectory(current.diretorio);
            } catch (const FtpError& e) {
                if (ftp.isConnected() && e.isTransient() && attempt < tentativas()) {
                    tries << tryLine(QStringLiteral("diretório"), attempt, e.text());
                    waitBefore(attempt + 1);
                    continue;
                }
                if (ftp.isConnected()) keepDetail(QStringLiteral("Diretório ") + current.diretorio, e);
                connectionFailed = !ftp.isConnected();
                throw;
            }
            if (attempt > 1)
                tries << tryLine(QStringLiteral("conexão"), attempt, QStringLiteral("conectado"));
            return;
        }
    }

    // After a transfer cut off: a new connection in the same directory, once.
    bool reopenSession(int n) {
        beginTry(n);
        try {
            ftp.connect(current);
            ftp.changeDirectory(current.diretorio);
            return true;
        } catch (const Error& e) {
            ftp.disconnect();
            tries << QStringLiteral("Nova conexão: %1").arg(e.text());
            return false;
        }
    }

    // Connects, changes to DIRETORIO and lists it; who: the rep's code or
    // "todos", for the log. The connection closes however the run ends.
    QStringList startRun(const QString& who) {
        show(QStringLiteral("Conectando ao Servidor"));
        current = settings ? settings() : ConnectionSettings{};

        // Where and as whom; the password never goes to the log.
        qCInfo(lcReceive).noquote() << QStringLiteral(
                                           "Vendedor %1: servidor %2, porta %3, usuário %4, %5, "
                                           "diretório %6")
                                           .arg(who, current.ftp)
                                           .arg(current.porta)
                                           .arg(current.usuario,
                                                current.sftp()  ? QStringLiteral("SFTP")
                                                : current.tls() ? QStringLiteral("FTPS")
                                                                : QStringLiteral("FTP"),
                                                current.diretorio);
        // Every run has its own connection, so a run cut short by a refused
        // directory leaves nothing behind for the next.
        ftp.disconnect();
        try {
            openSession();
        } catch (...) {
            ftp.disconnect();
            throw;
        }

        // A refused listing is not reported; the walk then has no names,
        // never names from an earlier run.
        QStringList names;
        try {
            beginStep();
            names = ftp.listNames();
        } catch (const Error&) {
            names.clear();
        }
        if (processEvents) processEvents();
        return names;
    }

    int endRun(int received) {
        ftp.disconnect();
        // A file that failed is named after the count: its own "Erro em" line
        // has been replaced by the next message.
        QStringList failed;
        for (const FileResult& r : results)
            if (!r.error.isEmpty()) failed << r.name;
        QString summary = QString::number(received) + QStringLiteral(" Arquivo(s) Recebido(s) com Sucesso!");
        if (!failed.isEmpty())
            summary +=
                QStringLiteral(" %1 com erro: %2").arg(failed.size()).arg(failed.join(QStringLiteral(", ")));
        show(summary);
        return received;
    }

    // The rep's matching names in list order, then a file at a time.
    int receiveRep(const QString& code, const QStringList& names) {
        const QString expected = QStringLiteral("VENDAS") + code + QStringLiteral(".txt");
        int received = 0;
        for (const QString& name : names) {
            if (!isRepFile(name, expected)) continue;
            if (!isPlainFileName(name)) continue;
            if (receiveOne(code, name)) ++received;
        }
        return received;
    }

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
        // A transfer cut off is fetched again from the start over a new
        // connection; the client has removed what had arrived.
        for (int attempt = 1;; ++attempt) {
            try {
                ftp.get(name, path);
                if (attempt > 1) tries << tryLine(name, attempt, QStringLiteral("recebido"));
                break;
            } catch (const FtpError& e) {
                if (!e.isTransient()) throw;
                tries << tryLine(name, attempt, e.text());
                if (attempt >= tentativas()) throw;
                waitBefore(attempt + 1);
                if (!reopenSession(attempt + 1)) throw;
            }
        }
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
    bool receiveOne(const QString& code, const QString& name) {
        const QDir folder(workFolder);
        const QString localPath = folder.filePath(name);
        const QString partPath = folder.filePath(QStringLiteral(".") + name + QStringLiteral(".part"));
        show(QStringLiteral("Baixando ") + name);
        results.append(FileResult{});
        FileResult& result = results.last();
        result.vendedor = code;
        result.name = name;
        try {
            const QFileInfo local(localPath);
            if (local.exists() && !local.isFile())
                throw Error(QStringLiteral("%1 existe e não é um arquivo").arg(localPath));
            QFile::remove(partPath);  // left by a run that was cut off
            result.size = fetch(name, partPath);
            result.sha256 = sha256OfFile(partPath);
            show(QStringLiteral("Baixando ") + name);
            renameOnServer(name, kArchivePrefix + name);
            try {
                replaceFile(partPath, localPath);
            } catch (const Error&) {
                // The only complete copy is the one we could not put in
                // place: give the server's copy its name back so the next
                // run fetches it again.
                try {
                    renameOnServer(kArchivePrefix + name, name);
                } catch (const Error&) {
                }
                throw;
            }
            result.archiveName = kArchivePrefix + name;
            return true;
        } catch (const Error& e) {
            keepDetail(name, e);
            result.error = e.text();
            const auto* ftpError = dynamic_cast<const FtpError*>(&e);
            result.detail = ftpError ? ftpError->detail() : e.text();
            result.size = 0;
            result.sha256.clear();
            QFile::remove(partPath);
            show(QStringLiteral("Erro em ") + name);
            return false;
        } catch (...) {
            // Cancelled: the server's copy keeps its name for the next run.
            QFile::remove(partPath);
            throw;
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
                                        {},
                                        {},
                                        {},
                                        {},
                                        {},
                                        {},
                                        {},
                                        {},
                                        {},
                                        {},
                                        {}})) {
    Impl* d = d_.get();
    d_->ftp.setProgressHandler([d](qint64 received, qint64 total) {
        d->transferred(received, total);
        if (d->fetching.isEmpty()) d->tellWaiting();
        if (d->processEvents) d->processEvents();
        // Not an rp::Error: the file is not one that failed, the whole run ends.
        if (d->cancelled && !d->renaming) throw Cancelled();
    });
}

bool ReceiveCommand::connectionFailed() const {
    return d_->connectionFailed;
}

void ReceiveCommand::setWaiting(StatusFn waiting) {
    d_->waiting = std::move(waiting);
}

void ReceiveCommand::cancel() {
    d_->cancelled = true;
}

QStringList ReceiveCommand::errorDetails() const {
    return d_->details;
}

int ReceiveCommand::failedCount() const {
    int n = 0;
    for (const FileResult& r : d_->results)
        if (!r.error.isEmpty()) ++n;
    return n;
}

void ReceiveCommand::setProgress(ProgressFn progress) {
    d_->progress = std::move(progress);
}

ReceiveCommand::~ReceiveCommand() = default;

const QVector<ReceiveCommand::FileResult>& ReceiveCommand::results() const {
    return d_->results;
}

QStringList ReceiveCommand::journalLines() const {
    QStringList lines = d_->tries;
    for (const FileResult& r : d_->results) {
        if (r.error.isEmpty())
            lines << QStringLiteral("%1: %2 bytes, SHA-256 %3; no servidor: %4")
                         .arg(r.name)
                         .arg(r.size)
                         .arg(r.sha256, r.archiveName);
        else
            lines << QStringLiteral("%1: falhou: %2").arg(r.name, r.error);
    }
    // The words behind each short sentence.
    for (const QString& d : d_->details) lines << QStringLiteral("Detalhe: ") + d;
    return lines;
}

QString ReceiveCommand::receivedRep(const QString& journalLine) {
    static const QRegularExpression arrived(
        QStringLiteral("^(VENDAS(.{6}).*): \\d+ bytes, SHA-256 [0-9a-f]{64}; no servidor: (.*)$"));
    const QRegularExpressionMatch m = arrived.match(journalLine);
    if (!m.hasMatch() || m.captured(3) != kArchivePrefix + m.captured(1)) return {};
    return m.captured(2);
}

int ReceiveCommand::run(const QString& code) {
    d_->results.clear();
    d_->tries.clear();
    d_->details.clear();
    d_->cancelled = false;
    d_->connectionFailed = false;
    const ReceiveLock lock(d_->workFolder);
    d_->show(QStringLiteral("Vendedor: ") + code);
    const QStringList names = d_->startRun(code);
    const int received = d_->receiveRep(code, names);
    return d_->endRun(received);
}

int ReceiveCommand::runAll() {
    d_->results.clear();
    d_->tries.clear();
    d_->details.clear();
    d_->cancelled = false;
    d_->connectionFailed = false;
    const ReceiveLock lock(d_->workFolder);
    const QStringList names = d_->startRun(QStringLiteral("todos"));
    QStringList codes;
    for (const QString& name : names) {
        const QString code = repOf(name);
        if (!code.isEmpty() && isPlainFileName(name) && !codes.contains(code)) codes << code;
    }
    int received = 0;
    for (const QString& code : codes) {
        d_->show(QStringLiteral("Vendedor: ") + code);
        received += d_->receiveRep(code, names);
    }
    return d_->endRun(received);
}

}  // namespace rp
