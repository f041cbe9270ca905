#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace rp {

enum class FieldKind { Text, Float, Integer, Date, Memo, Boolean, Graphic };

struct FieldDecl {
    QString name;
    FieldKind kind = FieldKind::Text;
    int width = 0;          // text fields only
    QString displayFormat;  // "###,##0.00" and the like; empty for none
};

// A stored index: the cursor orders and the locates the commands make use them.
struct IndexDecl {
    QString name;  // as stored; existing installations have these names
    QStringList fields;
    bool mustExist = false;  // a back-office index the open-time check insists on (Precos: "PRODUTO")
};

// One table cursor as the program declares it. The schema that `iniciar`
// creates and the check made when a cursor opens both come from here.
struct TableDecl {
    QString name;                // cursor name: "Pedidos", "wwtbl_clientes"
    QString database;            // alias (RECEBER, RETAGUARDA, PEDIDOS, SELETOR) or a directory
    QString tableFile;           // "Pedidos.db", "PEDDITEM.DB"
    QStringList orderFields;     // cursor order by index fields ("SEQ;ORDEM"); empty: insertion order
    QString masterName;          // name of the master cursor ("Pedidos" for Itens); empty: no link
    QStringList masterFields;    // fields read from the master's current row
    QStringList detailFields;    // fields of this table compared with them
    QVector<IndexDecl> indexes;  // created with the table, in this order
    bool openAtStart = true;
    QVector<FieldDecl> fields;

    // "Pedidos.db" -> "Pedidos": the stored table's name, matched without regard to case.
    QString tableName() const;
    const FieldDecl* field(const QString& name) const;  // case-insensitive; nullptr when not declared
    int fieldIndex(const QString& name) const;          // -1 when not declared
};

}  // namespace rp
