#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace rp {

class Tabelas;
class TableWriter;
class Statement;
class TransactionSet;

// The client registrations of a sales file: each CLI record creates or
// updates its client in the back-office client table, and the posted row is
// then copied into the client table of every company marked to receive it.
class ClientPass {
public:
    // writes: the run's transactions on the back office, which the client
    // table and each company's table join at their first write.
    ClientPass(Tabelas& tabelas, TransactionSet& writes);
    ~ClientPass();

    // One CLI record body. vendedor is the normalised sales-rep code, written
    // into a new client only. An error while writing the back-office row is
    // thrown; the company copies never throw. Returns how many companies
    // received the client.
    int apply(const QString& body, const QString& vendedor);

    // Copies the current Clientes row into every company whose RECEBE is
    // exactly "S", in the selector table's order. Any failure ends this
    // client's copy where it stands, without a word: the companies before it
    // keep their copy, those after it get none. Returns how many received it.
    //
    // The selector is read at the first copy and the companies' tables are
    // opened once each, for all the clients of the pass.
    int replicate();

    // One line per company whose client table could not take this pass's
    // clients (a folder that exists only on another machine, a locked
    // table), naming the company: the import still succeeds.
    QStringList warnings() const;

    // Leaves the selector open behind its filter and the company table on the
    // last company a copy went to (closed when that one could not be opened).
    void finish();

    // The 60 columns the copy writes: every declared column of the
    // per-company client table but CODIGO, in declaration order.
    static const QStringList& copiedColumns();

private:
    struct Company;
    void readCompanies();
    void copyInto(Company& company, const QString& codigo, QStringList& texts);

    Tabelas& t_;
    TransactionSet& writes_;
    bool companiesRead_ = false;
    std::vector<std::unique_ptr<Company>> companies_;
    QString lastCompany_;         // the last company a copy went to, for finish()
    Company* current_ = nullptr;  // the company being copied to
    QStringList warnings_;
};

}  // namespace rp
