#pragma once

#include <QString>
#include <QVector>

namespace rp {

// Where a column's value stands in a record body. Positions count from 1 at
// the line's fourth character. personColumn, when set, is the column that
// receives the same characters for a private person (CLI records).
struct LayoutField {
    QString column;
    int position = 0;
    int length = 0;
    QString personColumn;
};

// The fixed-width layouts of the four record types, as data: every pass
// writes its columns by walking one of these tables in order.
class RecordLayout {
public:
    static inline const QString kPedido = QStringLiteral("PED");
    static inline const QString kItem = QStringLiteral("ITE");
    static inline const QString kObservacao = QStringLiteral("OBS");
    static inline const QString kCliente = QStringLiteral("CLI");

    // Every record opens with the order number (PED, ITE, OBS) or the client code (CLI).
    static constexpr int kKeyPosition = 1;
    static constexpr int kKeyLength = 6;
    // Look-up keys of an order header.
    static constexpr int kPedidoClientePosition = 22;
    static constexpr int kPedidoFormaPosition = 78;
    static constexpr int kCodeLength = 6;
    // Person-type flag of a client registration: exactly "J" marks a company.
    static constexpr int kPessoaPosition = 449;

    // PED: NUMERO, DATA, HORA, CLIENTE, NOMECLIENTE, FORMAPAGO, VLTOTAL, TIPOPAGTO, CIFFOB, ORDEM, EMPRESA.
    static const QVector<LayoutField>& pedido();
    // ITE: NUMERO, TRANSMISSAO, PRODUTO, DESCRICAO, the six amounts, ESTOQUE and PRECO.
    static const QVector<LayoutField>& item();
    // OBS: OBS1 to OBS6 (the order number before them selects the order and is not written).
    static const QVector<LayoutField>& observacao();
    // CLI: every column written from the record for new and existing clients alike.
    static const QVector<LayoutField>& cliente();

    // The characters from position for length; the part present on a short
    // body, or empty text when none of it is. Never a null string.
    static QString take(const QString& body, int position, int length);
    static QString take(const QString& body, const LayoutField& field) {
        return take(body, field.position, field.length);
    }
    static bool isCompany(const QString& clienteBody);
};

}  // namespace rp
