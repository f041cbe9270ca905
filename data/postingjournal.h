#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace rp {

class BulkWriter;
class Connection;

// The posting journal (RP_PEDIDOS_ATUALIZADOS in the PEDIDOS database): one
// row per posted order, written in the posting's own transaction so that an
// order and its journal row are stored or undone together.
class PostingJournal {
public:
    // What makes two staged orders the same order. Blank values are ''.
    struct Key {
        QString vendedor;  // the rep as posted ("000123")
        QString numero;    // the device's order number
        QString data;      // the order date as stored (YYYY-MM-DD), '' for none
        QString cliente;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        QString codigo;          // the back-office code it was posted under
        QDateTime atualizadoEm;  // when (local time)
        int execucao = 0;
    };

    explicit PostingJournal(Connection& connection);
    ~PostingJournal();

    // Every order of one rep already posted, by key.
    QHash<QString, Entry> postedOf(const QString& vendedor);
    // The run number the next posting takes (one more than the greatest).
    int nextRun();
    // Journal rows of a run go in bulk (BulkWriter): open the writer after
    // those of the order tables, so that each row reaches the server after its order.
    void openRecords();
    void record(const Key& key, const QString& codigo, const QDateTime& when, int execucao);

    // The key as one text, for hashing.
    static QString keyText(const Key& key);

private:
    Connection& connection_;
    std::unique_ptr<BulkWriter> records_;
};

}  // namespace rp
