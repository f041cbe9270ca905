#pragma once

#include <QString>
#include <QStringList>

namespace rp {

class Tabelas;

// The client registrations of a sales file: each CLI record creates or
// updates its client in the back-office client table, and the posted row is
// then copied into the client table of every company marked to receive it.
class ClientPass {
public:
    explicit ClientPass(Tabelas& tabelas);

    // One CLI record body. vendedor is the normalised sales-rep code, written
    // into a new client only. An error while writing the back-office row is
    // thrown; the company copies never throw. Returns how many companies
    // received the client.
    int apply(const QString& body, const QString& vendedor);

    // Copies the current Clientes row into every company whose RECEBE is
    // exactly "S", in the selector table's order. Any failure ends this
    // client's copy where it stands, without a word: the companies before it
    // keep their copy, those after it get none. Returns how many received it.
    int replicate();

    // The 60 columns the copy writes: every declared column of the
    // per-company client table but CODIGO, in declaration order.
    static const QStringList& copiedColumns();

private:
    Tabelas& t_;
};

}  // namespace rp
