#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

#include "reports/reportdocument.h"

class QWidget;

namespace rp {

class Tabelas;
class Cursor;

// The synthetic report: one line per staged order. Keeps its own sales-rep cursor.
class TRelSintetico {
public:
    explicit TRelSintetico(Tabelas& tabelas);  // opens Vendedores (throws DatabaseError)
    ~TRelSintetico();

    // The handler's steps: the code read as a number and written "000000",
    // the rep located, the preview shown; returns when the preview is closed.
    void preview(const QString& representante, QWidget* parent);
    void writePdf(const QString& representante, const QString& pdfPath);

    // The pages as they print at the given moment; walks Pedidos from its
    // first row to its end and writes nothing.
    ReportDocument layout(const QString& representante, const QDateTime& agora);

    Cursor& Vendedores();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
