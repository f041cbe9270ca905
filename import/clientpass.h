#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rp {

class DatabaseRegistry;
class TableWriter;
class TransactionSet;
class KeyedLookup;

// The client registrations of a sales file: each CLI record creates or
// updates its client in the back-office client table, and the posted row is
// then copied into the client table of every company marked to receive it.
class ClientPass {
public:
    // writes: the run's transactions on the back office, which the client
    // table and each company's table join at their first write. The pass
    // reads and writes through statements and a selector cursor of its own.
    ClientPass(DatabaseRegistry& databases, TransactionSet& writes);
    ~ClientPass();

    // One CLI record body. vendedor is the normalised sales-rep code, written
    // into a new client only. The records are written a batch at a time, in
    // their order, as if one after another: a client given twice gets the
    // later record on top of the earlier one, and each record is copied into
    // the companies as its client stood after it. An error while writing the
    // back-office rows is thrown, by this call or by finish(); the company
    // copies never throw. line: where the record is, for setLineOf().
    void apply(const QString& body, const QString& vendedor, int line = -1);

    // Told the line of each record whose rows are written, before they are,
    // so that an error names it (on a server a batch's rows go together, and
    // the line told is then the batch's last).
    void setLineOf(std::function<void(int line)> lineOf) { lineOf_ = std::move(lineOf); }

    // How many company copies the records written so far made: each record
    // counts the companies it reached.
    int copies() const { return copies_; }

    // Records written into a batch before the back office is asked about
    // their codes and given their rows: a few statements a batch on a
    // server, and the records' texts held meanwhile. 500; less in tests,
    // so that a few records cross batches.
    static void setBatchRecords(int records);

    // One line per company whose client table could not take this pass's
    // clients (a folder that exists only on another machine, a locked
    // table), naming the company: the import still succeeds.
    QStringList warnings() const;

    // Writes the records still waiting.
    void finish();

    // Whether a copy read the company selector (which a walk through the
    // window's selector cursor would have left open behind "RECEBE='S'"),
    // and the last company a copy went to (empty: none), where the window's
    // company client table would have been left open.
    bool selectorRead() const { return selectorOpened_; }
    const QString& lastCompany() const { return lastCompany_; }

    // The 60 columns the copy writes: every declared column of the
    // per-company client table but CODIGO, in declaration order.
    static const QStringList& copiedColumns();

private:
    struct Company;
    struct Record {
        QString body;
        int line = -1;
    };
    void writeBatch();
    // Copies one record's client, its copied columns as texts, into every
    // company whose RECEBE is exactly "S", in the selector table's order. Any
    // failure ends this copy where it stands, without a word: the companies
    // before it keep their copy, those after it get none. Returns how many
    // received it. The selector is read at the first copy and the companies'
    // tables are opened once each, for all the clients of the pass.
    int replicate(const QString& codigo, const QStringList& texts);
    void readCompanies();
    void copyInto(Company& company, const QString& codigo, const QStringList& texts);

    DatabaseRegistry& databases_;
    TransactionSet& writes_;
    QString vendedor_;
    std::vector<Record> batch_;
    std::function<void(int)> lineOf_;
    int copies_ = 0;
    // The back office's clients of a batch, with their rows as they stand,
    // and the writers of its new and changed rows, one for each set of
    // columns written (the person's or the company's documents, or both).
    std::unique_ptr<KeyedLookup> known_;
    std::map<std::string, std::unique_ptr<TableWriter>> added_, changed_;
    bool companiesRead_ = false;
    bool selectorOpened_ = false;
    std::vector<std::unique_ptr<Company>> companies_;
    QString lastCompany_;         // the last company a copy went to, for finish()
    Company* current_ = nullptr;  // the company being copied to
    QStringList warnings_;
};

}  // namespace rp
