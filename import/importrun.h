#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

#include "data/base/errors.h"
#include "data/base/status.h"

namespace rp {

class DatabaseRegistry;
class TransactionSet;
class SalesFileReader;
class StagingScratch;
class StagingTables;
class KeyedLookup;

// The staging holds orders that are not posted yet, and the run was not told
// to discard them: nothing was changed.
class UnpostedOrdersError : public Error {
public:
    UnpostedOrdersError(QString message, QString owner, int count)
        : Error(std::move(message)), owner_(std::move(owner)), count_(count) {}
    const QString& owner() const { return owner_; }  // empty when unknown
    int count() const { return count_; }

private:
    QString owner_;
    int count_;
};

// "Gerar Vendas" without its window: selects the rep's sales files in the
// work folder, empties the staging tables and imports every file (GeraTXT).
class ImportRun {
public:
    // Where imported files are kept, inside the work folder.
    static inline const QString kImportedFolder = QStringLiteral("importados");
    // The hidden file that lists the files of a run until they are put away.
    static inline const QString kMarkerName = QStringLiteral(".importando");

    // The run opens its own writers and statements on the databases, and
    // never touches the windows' cursors: whoever shows those reads them
    // again after a run, and places them where cursorPlaces() says.
    ImportRun(DatabaseRegistry& databases, QString workFolder, StatusFn status);
    ~ImportRun();

    // Told how far the run has got: the bytes of each file read, then its
    // orders, items and client records stored; a few hundred calls a file at most.
    void setProgress(ProgressFn progress) { progress_ = std::move(progress); }

    // A staging that holds orders the posting journal does not know as posted
    // (whatever their rep) is emptied only when told so; otherwise run() and
    // runFile() throw UnpostedOrdersError before changing anything. What was
    // discarded goes into journalLines().
    void setDiscard(bool discard) { discard_ = discard; }

    // For an already normalised code. Returns false, after the status message
    // "Arquivos do Vendedor Não Encontrados", when no file matches; true once
    // every file is staged (the caller then shows the received-orders window).
    // Throws rp::Error on any failure, leaving the staging and the files as they were.
    //
    // The staging changes of the whole run are one transaction on the
    // staging database; the files move into importados/ only after it is
    // committed. Client registrations are stored as they come (a re-import
    // writes the same values again).
    bool run(const QString& code);

    // One named file of the rep, wherever it is (gerar --arquivo): the same
    // run over that file alone. A file in the work folder is moved into
    // importados/ afterwards, one already there stays, and one from anywhere
    // else is copied into importados/ and left where it is. The caller checks
    // the name with isSalesFileName. Throws rp::Error like run().
    void runFile(const QString& code, const QString& path);

    // The rep's files ("Vendas" + code + "*.txt", any letter case), ordered without regard to case.
    // Regular files only, links followed: any other entry whose name fits is
    // skipped with the status message "Ignorado (não é um arquivo comum): NAME".
    QStringList selectFiles(const QString& code) const;
    // Whether a file name is one of that rep's sales-file names.
    static bool isSalesFileName(const QString& name, const QString& code);

    // What each file of the last run gave, for the run journal.
    struct FileReport {
        QString name;
        qint64 lines = 0;
        QString sha256;  // hex
        int orders = 0;  // staged (duplicates are not)
        int items = 0;
        int clients = 0;       // CLI records written into the back-office client table
        int copies = 0;        // client copies written into companies
        QString destination;   // where the file went after the run
        QString warning;       // why it could not be put away, if so
        bool utf8 = false;     // the file was UTF-8 rather than Windows-1252
        QStringList warnings;  // said on their own lines while the file was imported
    };
    const QVector<FileReport>& files() const { return reports_; }
    // Journal lines describing the last run's files.
    QStringList journalLines() const;

    // Where a run that walked the windows' cursors through its passes would
    // have left them, for the window to place its own there after a run
    // that staged: the line table behind the last pass's filter, the company
    // selector open behind its filter once a client was copied, the company
    // client table open on the last company a copy went to.
    struct CursorPlaces {
        QString linesFilter;            // Importa's filter ("TIPO='CLI'"); empty: no file was read
        bool selectorFiltered = false;  // DadosSeletor open behind "RECEBE='S'"
        QString company;                // wwtbl_clientes's database name; empty: left as it was
    };
    const CursorPlaces& cursorPlaces() const { return places_; }

    // Imports the listed files of the work folder, in list order; a file's
    // position is the SEQ of its orders and items. An error names the file
    // and the line (counted from 1) on a second line of its text.
    void GeraTXT(const QStringList& files, const QString& code);

private:
    enum class Origin { WorkFolder, Imported, Elsewhere };
    struct Source {
        QString path;
        QString name;
        Origin origin = Origin::WorkFolder;
    };
    QVector<Source> inWorkFolder(const QStringList& names) const;
    void stage(const QVector<Source>& sources, const QString& code);
    // Refuses (or, told to discard, notes) the staged orders not yet posted.
    void guardUnposted();
    void importSources(const QVector<Source>& sources, const QString& code);
    void importFile(const Source& source, int seq, const QString& code);
    void loadLines(const QString& path);
    template <typename Fn>
    void forEachRecord(const QString& type, const QString& step, Fn&& fn);
    // The same, the lines read a batch at a time: ahead() sees a batch's
    // lines before fn() sees each of them (the back office is asked about a
    // batch's codes at once).
    template <typename Ahead, typename Fn>
    void forEachRecordAhead(const QString& type, const QString& step, int batch, Ahead&& ahead, Fn&& fn);
    void orderPass(const QString& name, int seq);
    void itemPass(const QString& name, int seq);
    void remarksPass(const QString& name);
    void clientPass(const QString& name, const QString& code);
    // A warning of the file being imported: its own status line, the run
    // journal and the support log.
    void warn(const QString& text);
    void archive(const QVector<Source>& sources);
    // The files a run is about to stage, written beside them before its
    // commit and removed once they are put away; see finishInterruptedRun.
    QString markerPath() const;
    bool writeMarker(const QString& batch, const QVector<Source>& sources) const;
    // A run cut off (a crash, a kill) between its commit and the last file put
    // away left its marker: when its batch is the one staged, its files are
    // put away now; otherwise nothing of it was committed and they stay.
    void finishInterruptedRun();

    DatabaseRegistry& databases_;
    QString workFolder_;
    CursorPlaces places_;
    bool discard_ = false;
    QStringList discarded_;  // journal lines of the orders discarded by the last run
    StatusFn status_;
    ProgressFn progress_;
    void report(const QString& step, qint64 done, qint64 total) const;
    int currentLine_ = -1;  // LINHA of the record at hand, for the error text
    QVector<FileReport> reports_;
    QHash<QString, qint64> typeCounts_;  // records of each type in the file at hand

    // What a run writes the staging through, made when it starts.
    StagingTables& staging();
    std::unique_ptr<StagingTables> staging_;
    // The run's writes into the back office (clients, company copies):
    // committed before the staging, so that a failure between the two leaves
    // only what a second run writes the same.
    std::unique_ptr<TransactionSet> backOffice_;
    std::unique_ptr<SalesFileReader> reader_;  // the file at hand, open for all its passes
    // The staged order numbers with their row, and the remarks of the file
    // at hand: as many as the orders, so kept in the staging database's
    // temporary storage rather than in memory.
    std::unique_ptr<StagingScratch> scratch_;
    // Look-ups into the back office, a batch of orders' codes at once: a
    // payment form's name for the run, a client's city for one file's
    // orders (up to a few thousand clients at a time).
    std::optional<QString> formaName(const QString& codigo);
    std::optional<QString> clientCity(const QString& codigo);
    std::unique_ptr<KeyedLookup> formas_, clientCities_;
};

}  // namespace rp
