#pragma once

#include <QString>
#include <memory>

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

    Cursor& Vendedores();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
