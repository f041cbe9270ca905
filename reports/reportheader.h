#pragma once

#include <QDateTime>
#include <QString>

#include "reports/bandengine.h"

namespace rp {

class Cursor;

// What both received-orders reports share: the top of the page header (frame,
// title, sales rep, date and time) and the look-up of the rep's name.
class ReportHeader {
public:
    // Both reports carry this title.
    static QString title();

    // The code read as a number and written "000000" (throws ConversionError
    // when it is not a number), located by CODIGO in the report's own sales-rep
    // cursor; the rep's NOME, or "" when no rep has that code.
    static QString nomeVendedor(Cursor& vendedores, const QString& representante);

    // The page header band without its column heads.
    static Band band(double height, const QString& nomeVendedor, const QDateTime& agora);
};

}  // namespace rp
