#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>

#include "data/status.h"
#include "receive/connectionsettings.h"

namespace rp {

// "Receber": fetches one sales rep's files from the FTP server into the work
// folder and archives each on the server under a "BKP_" name.
class ReceiveCommand {
public:
    // settings is called once at the start of every run; processEvents lets
    // the window repaint during transfers (may be empty).
    ReceiveCommand(std::function<ConnectionSettings()> settings, QString workFolder, StatusFn status,
                   std::function<void()> processEvents = {});
    ~ReceiveCommand();

    // Told the bytes of the file being fetched: the step is "Baixando " and
    // its name, done and total in bytes (total 0 while the server has not
    // said the size); now and then during the transfer and once when it is complete.
    void setProgress(ProgressFn progress);

    // Runs for an already normalised code (the caller checks and pads the box).
    // Returns the received count; throws rp::Error when the directory change
    // fails, Cancelled after cancel().
    int run(const QString& code);

    // Ends the run at the next moment it waits on the network (a closed
    // window): the transfer under way stops and leaves no file; run() throws.
    void cancel();
    struct Cancelled : std::exception {
        const char* what() const noexcept override { return "Recebimento interrompido"; }
    };

    // What became of each of the rep's files in the last run, for the run journal.
    struct FileResult {
        QString name;
        qint64 size = 0;
        QString sha256;       // hex, of the file as it arrived
        QString archiveName;  // its name on the server afterwards
        QString error;        // why it failed; empty when it arrived
    };
    const QVector<FileResult>& results() const;
    QStringList journalLines() const;
    // The files of the last run that did not arrive.
    int failedCount() const;
    // For each failure of the last run, what the operator read and the
    // server's reply or libcurl's text behind it ("Conexão: ... (...)").
    QStringList errorDetails() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
