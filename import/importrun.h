#pragma once

#include <QString>
#include <QStringList>

#include "data/status.h"

namespace rp {

class Tabelas;

// "Gerar Vendas" without its window: selects the rep's sales files in the
// work folder, empties the staging tables and imports every file (GeraTXT).
class ImportRun {
public:
    // Where imported files are kept, inside the work folder.
    static inline const QString kImportedFolder = QStringLiteral("importados");

    ImportRun(Tabelas& tabelas, QString workFolder, StatusFn status);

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

    // The rep's files ("Vendas" + code + "*.txt", any letter case), ordered without regard to case.
    // Regular files only, links followed: any other entry whose name fits is
    // skipped with the status message "Ignorado (não é um arquivo comum): NAME".
    QStringList selectFiles(const QString& code) const;

    // Imports the listed files of the work folder, in list order; a file's
    // position is the SEQ of its orders and items. An error names the file
    // and the line (counted from 1) on a second line of its text.
    void GeraTXT(const QStringList& files, const QString& code);

private:
    void importFile(const QString& name, int seq, const QString& code);
    void loadLines(const QString& path);
    template <typename Fn>
    void forEachRecord(const QString& type, Fn&& fn);
    void orderPass(const QString& name, int seq);
    void itemPass(int seq);
    void remarksPass();
    void clientPass(const QString& code);
    void dropPendingRows();
    void archive(const QStringList& files) const;

    Tabelas& tabelas_;
    QString workFolder_;
    StatusFn status_;
    int currentLine_ = -1;  // LINHA of the record at hand, for the error text
};

}  // namespace rp
