#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>

#include "data/base/errors.h"
#include "data/base/status.h"
#include "receive/connectionsettings.h"

namespace rp {

// "Receber": fetches one sales rep's files (or every rep's) from the FTP or
// SFTP server into the work folder and archives each on the server under a
// "BKP_" name. Every run holds the work folder's ReceiveLock; a step that
// fails for a passing reason is tried again, up to ConnectionSettings::tentativas
// tries with growing waits.
class ReceiveRun {
public:
    // settings is called once at the start of every run; processEvents lets
    // the window repaint during transfers (may be empty).
    ReceiveRun(std::function<ConnectionSettings()> settings, QString workFolder, StatusFn status,
               std::function<void()> processEvents = {});
    ~ReceiveRun();

    // Told the bytes of the file being fetched: the step is "Baixando " and
    // its name, done and total in bytes (total 0 while the server has not
    // said the size); now and then during the transfer and once when it is complete.
    void setProgress(ProgressFn progress);

    // Runs for an already normalised code (the caller checks and pads the box).
    // Returns the received count; throws rp::Error when the directory change
    // fails or another receive holds the work folder, Cancelled after cancel().
    int run(const QString& code);

    // Every rep whose files are on the server (names of at least twelve
    // characters beginning with "VENDAS": the code is the next six), over one
    // connection: "Vendedor: " and the code before each rep's files. Returns
    // the received count of all of them; throws as run.
    int runAll();

    // Ends the run at the next moment it waits on the network (a closed
    // window): the transfer under way stops and leaves no file; run() throws.
    void cancel();
    struct Cancelled : Interrupted {
        Cancelled() : Interrupted(QStringLiteral("Recebimento interrompido")) {}
    };

    // Told what the run waits for, about once a second while it waits on the
    // server outside a transfer or between two tries: "Tentativa 2 de 3:
    // aguardando o servidor… 4 s", "Tentativa 1 de 3 falhou; nova tentativa
    // em 2 s". With one try the text has no counter.
    void setWaiting(StatusFn waiting);

    // What became of each of the rep's files in the last run, for the run journal.
    struct FileResult {
        QString vendedor;
        QString name;
        qint64 size = 0;
        QString sha256;            // hex, of the file as it arrived
        QString archiveName;       // its name on the server afterwards
        QString localName;         // its name in the work folder (a free one when name was taken)
        bool alreadyHere = false;  // the same content had arrived before: only archived now
        QString error;             // why it failed; empty when it arrived
        QString detail;            // the server's reply or libcurl's text behind error
        bool waiting = false;      // still changing on the server: left there for the next run
        QString badName;           // why this machine cannot store the name; it was left on the server

        bool arrived() const { return error.isEmpty() && !waiting && badName.isEmpty(); }
    };
    const QVector<FileResult>& results() const;
    // Each file's line, after the lines of the tries of any step that had to
    // be tried again (or the failed connection).
    QStringList journalLines() const;
    // The files of the last run that did not arrive (neither those still
    // being written nor those whose names cannot be stored here).
    int failedCount() const;
    // The last line of the last run: the count, and the files that failed
    // or are still being sent. Empty when the run did not get that far.
    QString summary() const;
    // The line said for a file whose name this machine cannot store, as the
    // status line and the journal have it.
    static QString badNameLine(const QString& name, const QString& why);
    // For each failure of the last run, what the operator read and the
    // server's reply or libcurl's text behind it ("Conexão: ... (...)").
    QStringList errorDetails() const;
    // Whether the last run ended because no connection could be made; its
    // status messages have then said why already (the connection's sentence).
    bool connectionFailed() const;

    // The rep of a file that arrived, read back from one of those lines
    // (any run's, window or command line, one rep or all); empty for a
    // line about a failed file or a try.
    static QString receivedRep(const QString& journalLine);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
