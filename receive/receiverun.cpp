#include "receive/receiverun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <optional>

#include "data/base/errors.h"
#include "data/base/filedigest.h"
#include "data/base/logcategories.h"
#include "receive/ftpclient.h"
#include "receive/ftperror.h"
#include "receive/receivedfiles.h"
#include "receive/receivelock.h"

namespace rp {

namespace {

const QString kArchivePrefix = QStringLiteral("BKP_");

using receivedfiles::freeName;
using receivedfiles::isNameOrFreeName;
using receivedfiles::isRepFile;
using receivedfiles::partName;
using receivedfiles::placeFile;
using receivedfiles::repOf;
using receivedfiles::unstorableBecause;

}  // namespace

struct ReceiveRun::Impl {
    Impl(std::function<ConnectionSettings()> settings_, QString workFolder_, StatusFn status_,
         std::function<void()> processEvents_)
        : settings(std::move(settings_)),
          workFolder(std::move(workFolder_)),
          status(std::move(status_)),
          processEvents(std::move(processEvents_)) {}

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
    bool renaming = false;    // a rename is never cut in the middle: the server may have done it
    QSet<QString> onServer;   // the directory's names as this run knows them
    QSet<QString> unsettled;  // names still changing between the two looks
    QString lastSummary;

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

    // After a transfer cut off (n: its try), or to look at the server again
    // after a lost reply (0): a new connection in the same directory, once.
    bool reopenSession(int n = 0) {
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

    // A run starts with nothing of the one before it.
    void forgetLastRun() {
        results.clear();
        lastSummary.clear();
        tries.clear();
        details.clear();
        cancelled = false;
        connectionFailed = false;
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
        onServer = QSet<QString>(names.begin(), names.end());
        return names;
    }

    int endRun(int received) {
        ftp.disconnect();
        // A file that failed is named after the count: its own "Erro em" line
        // has been replaced by the next message.
        QStringList failed;
        QStringList waiting;
        for (const FileResult& r : results) {
            if (!r.error.isEmpty()) failed << r.name;
            if (r.waiting) waiting << r.name;
        }
        QString summary = QString::number(received) + QStringLiteral(" Arquivo(s) Recebido(s) com Sucesso!");
        if (!failed.isEmpty())
            summary +=
                QStringLiteral(" %1 com erro: %2").arg(failed.size()).arg(failed.join(QStringLiteral(", ")));
        if (!waiting.isEmpty())
            summary += QStringLiteral(" %1 ainda sendo enviado(s): %2")
                           .arg(waiting.size())
                           .arg(waiting.join(QStringLiteral(", ")));
        lastSummary = summary;
        show(summary);
        return received;
    }

    // The rep's matching names in list order, then a file at a time.
    int receiveRep(const QString& code, const QStringList& names) {
        const QString expected = QStringLiteral("VENDAS") + code + QStringLiteral(".txt");
        int received = 0;
        for (const QString& name : names) {
            if (!isRepFile(name, expected)) continue;
            // Between two files: the only moment a stop asked for during an
            // archive step (never cut in the middle) can take effect.
            if (cancelled) throw Cancelled();
            const QString why = unstorableBecause(name, workFolder);
            if (!why.isEmpty()) {
                results.append(FileResult{});
                results.last().vendedor = code;
                results.last().name = name;
                results.last().badName = why;
                show(badNameLine(name, why));
                continue;
            }
            if (unsettled.contains(name)) {
                results.append(FileResult{});
                results.last().vendedor = code;
                results.last().name = name;
                results.last().waiting = true;
                show(waitingLine(name));
                continue;
            }
            if (receiveOne(code, name)) ++received;
        }
        return received;
    }

    static QString waitingLine(const QString& name) {
        return name + QStringLiteral(": ainda sendo enviado, fica para a próxima vez");
    }

    // What the server says of each name now: one MLSD where the server
    // offers it, else a look at each file. A file the server says nothing
    // of compares equal to itself, and is judged after the transfer.
    QMap<QString, FtpClient::RemoteFile> look(const QStringList& names) {
        QMap<QString, FtpClient::RemoteFile> facts;
        std::optional<QMap<QString, FtpClient::RemoteFile>> listed;
        try {
            listed = ftp.listDetails();
        } catch (const FtpError&) {
        }
        for (const QString& name : names) {
            if (listed && listed->contains(name)) {
                facts.insert(name, listed->value(name));
                continue;
            }
            try {
                facts.insert(name, ftp.stat(name));
            } catch (const FtpError&) {
                facts.insert(name, {});
            }
        }
        return facts;
    }

    // A file is fetched only once it has stopped changing: its size and time
    // the same in two looks ESPERA_ESTAVEL seconds apart. The names that
    // changed are left for the next run.
    void settle(const QStringList& names) {
        unsettled.clear();
        if (current.esperaEstavelSec <= 0 || names.isEmpty()) return;
        const QMap<QString, FtpClient::RemoteFile> first = look(names);
        show(QStringLiteral("Aguardando %1 s: conferindo se os arquivos terminaram de chegar ao servidor")
                 .arg(current.esperaEstavelSec));
        const QDeadlineTimer deadline(qint64(current.esperaEstavelSec) * 1000);
        while (!deadline.hasExpired()) {
            if (processEvents) processEvents();
            if (cancelled) throw Cancelled();
            QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime())));
        }
        const QMap<QString, FtpClient::RemoteFile> second = look(names);
        for (const QString& name : names)
            if (first.value(name) != second.value(name)) unsettled.insert(name);
    }

    // The names of a run that may be fetched: a storable sales-file name of
    // one of the given reps.
    QStringList candidates(const QStringList& names, const QStringList& codes) const {
        QStringList out;
        for (const QString& name : names)
            if (codes.contains(repOf(name)) && unstorableBecause(name, workFolder).isEmpty() &&
                isRepFile(name, QStringLiteral("VENDAS") + repOf(name) + QStringLiteral(".txt")))
                out << name;
        return out;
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

    // A file already in the work folder (or imported from it) under this
    // name or one of its free names with the same content: the download was
    // kept by an earlier run whose archive step failed. Empty when none.
    QString sameContentHere(const QString& name, qint64 size, const QString& sha256) const {
        const QDir work(workFolder);
        for (const QString& sub : {QString(), QStringLiteral("importados")}) {
            const QDir dir(sub.isEmpty() ? work.path() : work.filePath(sub));
            for (const QFileInfo& f : dir.entryInfoList(QDir::Files)) {
                if (f.size() != size || !isNameOrFreeName(f.fileName(), name)) continue;
                if (sha256OfFile(f.filePath()) == sha256)
                    return sub.isEmpty() ? f.fileName() : sub + u'/' + f.fileName();
            }
        }
        return {};
    }

    // Whether the server's copy is still the size just fetched; a server
    // that does not say its size is taken at its word.
    bool stillWhole(const QString& name, qint64 size) {
        try {
            const FtpClient::RemoteFile now = ftp.stat(name);
            return now.size < 0 || now.size == size;
        } catch (const FtpError&) {
            return true;
        }
    }

    // Renames the server's copy to its archive name. When the server refuses
    // or its reply is lost, the directory is looked at: the archive there and
    // the original gone is a rename done.
    void archive(const QString& name, const QString& archiveName) {
        try {
            renameOnServer(name, archiveName);
        } catch (const FtpError& e) {
            if (!archivedAfterAll(name, archiveName)) throw;
            qCInfo(lcReceive).noquote()
                << QStringLiteral(
                       "%1: a resposta do servidor se perdeu (%2), mas o arquivo foi arquivado como %3")
                       .arg(name, e.detail(), archiveName);
        }
        onServer.remove(name);
        onServer.insert(archiveName);
    }

    bool archivedAfterAll(const QString& name, const QString& archiveName) {
        QStringList names;
        try {
            names = ftp.listNames();
        } catch (const Error&) {
            if (!reopenSession()) return false;
            try {
                names = ftp.listNames();
            } catch (const Error&) {
                return false;
            }
        }
        return names.contains(archiveName) && !names.contains(name);
    }

    // Fetches one listed name; true when it arrived and was archived.
    //
    // The download goes to a hidden ".<name>.part" beside its final place
    // and, once whole, takes a free name there (its own, or "_2", "_3" ...
    // when a file received earlier still holds it); only then is the
    // server's copy archived, under a free "BKP_" name. A failed transfer
    // leaves no new local file; a failed archive never removes the local
    // copy: the next run fetches the file again, recognises the content and
    // only archives it.
    bool receiveOne(const QString& code, const QString& name) {
        const QDir folder(workFolder);
        const QString partPath = folder.filePath(partName(name));
        show(QStringLiteral("Baixando ") + name);
        results.append(FileResult{});
        const qsizetype index = results.size() - 1;
        const auto result = [this, index]() -> FileResult& { return results[index]; };
        result().vendedor = code;
        result().name = name;
        try {
            QFile::remove(partPath);  // left by a run that was cut off
            const qint64 size = fetch(name, partPath);
            const QString sha256 = sha256OfFile(partPath);
            if (!stillWhole(name, size)) {
                QFile::remove(partPath);
                result().waiting = true;
                show(waitingLine(name));
                return false;
            }
            result().size = size;
            result().sha256 = sha256;
            const QString already = sameContentHere(name, size, sha256);
            if (!already.isEmpty()) {
                QFile::remove(partPath);
                result().localName = already;
                result().alreadyHere = true;
            } else {
                QString localName;
                do {
                    localName = freeName(name, [&folder](const QString& candidate) {
                        const QFileInfo f(folder.filePath(candidate));
                        return f.exists() || f.isSymLink();
                    });
                } while (!placeFile(partPath, folder.filePath(localName)));
                result().localName = localName;
                if (localName != name) show(QStringLiteral("%1 gravado como %2").arg(name, localName));
            }
            show(QStringLiteral("Baixando ") + name);
            const QString archiveName = freeName(kArchivePrefix + name, [this](const QString& candidate) {
                return onServer.contains(candidate);
            });
            archive(name, archiveName);
            result().archiveName = archiveName;
            return true;
        } catch (const Error& e) {
            keepDetail(name, e);
            QString error = e.text();
            const auto* ftpError = dynamic_cast<const FtpError*>(&e);
            result().detail = ftpError ? ftpError->detail() : e.text();
            if (!result().localName.isEmpty()) {
                error += QStringLiteral(
                             "; o arquivo está guardado aqui como %1 e o servidor ainda o tem: no "
                             "próximo recebimento ele só será arquivado no servidor")
                             .arg(result().localName);
            } else {
                result().size = 0;
                result().sha256.clear();
            }
            result().error = error;
            QFile::remove(partPath);
            // The operator must not go looking for a lost file: it is here.
            if (!result().localName.isEmpty())
                show(QStringLiteral("%1: guardado aqui como %2; o servidor ainda tem o arquivo")
                         .arg(name, result().localName));
            show(QStringLiteral("Erro em ") + name);
            return false;
        } catch (...) {
            // Cancelled: the server's copy keeps its name for the next run;
            // a copy already in place stays.
            QFile::remove(partPath);
            throw;
        }
    }
};

ReceiveRun::ReceiveRun(std::function<ConnectionSettings()> settings, QString workFolder, StatusFn status,
                       std::function<void()> processEvents)
    : d_(std::make_unique<Impl>(std::move(settings), std::move(workFolder), std::move(status),
                                std::move(processEvents))) {
    Impl* d = d_.get();
    d_->ftp.setProgressHandler([d](qint64 received, qint64 total) {
        d->transferred(received, total);
        if (d->fetching.isEmpty()) d->tellWaiting();
        if (d->processEvents) d->processEvents();
        // Not an rp::Error: the file is not one that failed, the whole run ends.
        if (d->cancelled && !d->renaming) throw Cancelled();
    });
}

bool ReceiveRun::connectionFailed() const {
    return d_->connectionFailed;
}

void ReceiveRun::setWaiting(StatusFn waiting) {
    d_->waiting = std::move(waiting);
}

void ReceiveRun::cancel() {
    d_->cancelled = true;
}

QStringList ReceiveRun::errorDetails() const {
    return d_->details;
}

int ReceiveRun::failedCount() const {
    int n = 0;
    for (const FileResult& r : d_->results)
        if (!r.error.isEmpty()) ++n;
    return n;
}

QString ReceiveRun::summary() const {
    return d_->lastSummary;
}

QString ReceiveRun::badNameLine(const QString& name, const QString& why) {
    return QStringLiteral(
               "%1: nome de arquivo que não pode ser gravado nesta máquina (%2); ficou no servidor. Peça ao "
               "escritório do vendedor que renomeie o arquivo no servidor com um nome de arquivo comum, como "
               "VENDAS%3_1.txt")
        .arg(name, why, name.mid(6, 6));
}

void ReceiveRun::setProgress(ProgressFn progress) {
    d_->progress = std::move(progress);
}

ReceiveRun::~ReceiveRun() = default;

const QVector<ReceiveRun::FileResult>& ReceiveRun::results() const {
    return d_->results;
}

QStringList ReceiveRun::journalLines() const {
    QStringList lines = d_->tries;
    for (const FileResult& r : d_->results) {
        if (r.arrived()) {
            QString line = QStringLiteral("%1: %2 bytes, SHA-256 %3; no servidor: %4")
                               .arg(r.name)
                               .arg(r.size)
                               .arg(r.sha256, r.archiveName);
            if (r.alreadyHere)
                line += QStringLiteral("; já recebido antes como %1").arg(r.localName);
            else if (r.localName != r.name)
                line += QStringLiteral("; gravado como %1").arg(r.localName);
            lines << line;
        } else if (r.waiting) {
            lines << Impl::waitingLine(r.name);
        } else if (!r.badName.isEmpty()) {
            lines << badNameLine(r.name, r.badName);
        } else {
            lines << QStringLiteral("%1: falhou: %2").arg(r.name, r.error);
        }
    }
    // The words behind each short sentence.
    for (const QString& d : d_->details) lines << QStringLiteral("Detalhe: ") + d;
    return lines;
}

QString ReceiveRun::receivedRep(const QString& journalLine) {
    static const QRegularExpression arrived(QStringLiteral(
        "^(VENDAS(.{6}).*): \\d+ bytes, SHA-256 [0-9a-f]{64}; no servidor: ([^;]*)(; (gravado como|já "
        "recebido antes como) .*)?$"));
    const QRegularExpressionMatch m = arrived.match(journalLine);
    // The archive under the file's own BKP_ name, or a free one beside it.
    if (!m.hasMatch() || !isNameOrFreeName(m.captured(3), kArchivePrefix + m.captured(1))) return {};
    return m.captured(2);
}

int ReceiveRun::run(const QString& code) {
    d_->forgetLastRun();
    const ReceiveLock lock(d_->workFolder);
    d_->show(QStringLiteral("Vendedor: ") + code);
    const QStringList names = d_->startRun(code);
    d_->settle(d_->candidates(names, {code}));
    const int received = d_->receiveRep(code, names);
    return d_->endRun(received);
}

int ReceiveRun::runAll() {
    d_->forgetLastRun();
    const ReceiveLock lock(d_->workFolder);
    const QStringList names = d_->startRun(QStringLiteral("todos"));
    QStringList codes;
    for (const QString& name : names) {
        const QString code = repOf(name);
        if (!code.isEmpty() && !codes.contains(code)) codes << code;
    }
    d_->settle(d_->candidates(names, codes));
    int received = 0;
    for (const QString& code : codes) {
        d_->show(QStringLiteral("Vendedor: ") + code);
        received += d_->receiveRep(code, names);
    }
    return d_->endRun(received);
}

}  // namespace rp
