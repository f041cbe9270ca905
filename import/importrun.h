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
    ImportRun(Tabelas& tabelas, QString workFolder, StatusFn status);

    // For an already normalised code. Returns false, after the status message
    // "Arquivos do Vendedor Não Encontrados", when no file matches; true once
    // every file is staged (the caller then shows the received-orders window).
    // Throws rp::Error on any failure, leaving the staging and the files as they were.
    bool run(const QString& code);

    // The rep's files ("Vendas" + code + "*.txt", any letter case), ordered without regard to case.
    QStringList selectFiles(const QString& code) const;
    void GeraTXT(const QStringList& files, const QString& code);

private:
    Tabelas& tabelas_;
    QString workFolder_;
    StatusFn status_;
};

}  // namespace rp
