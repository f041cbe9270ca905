#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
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
    // Which of these keys (all of one rep) the journal holds, by keyText: one
    // statement per `batch` keys, whatever their number.
    QHash<QString, Entry> postedAmong(const QVector<Key>& keys, int batch = 500);
    // The run number the next posting takes (one more than the greatest).
    int nextRun();
    // Journal rows of a run go in bulk (BulkWriter): open the writer after
    // those of the order tables, so that each row reaches the server after its order.
    void openRecords();
    void record(const Key& key, const QString& codigo, const QDateTime& when, int execucao);

    // The key as one text, for hashing.
    static QString keyText(const Key& key);

    // A posting's line in the run journal: its run number and range of
    // codes. The orders and their codes are not repeated there (a large run
    // posts a hundred thousand of them); they are read back from this
    // journal, where the run wrote them as it posted them.
    // "Execução 3 do diário de pedidos: 10 pedidos, 000042 a 000051"
    static QString runLine(int execucao, int orders, const QString& firstCode, const QString& lastCode);
    struct RunRange {
        int execucao = 0;
        int orders = 0;
        QString firstCode, lastCode;
    };
    // The range a line made by runLine() names; nothing for any other line.
    static std::optional<RunRange> parseRunLine(const QString& line);
    // The line a run's orders are listed under, as the run journal shows it.
    static QString runHeading(int execucao);
    // Each order of the range, in code order: "Pedido 000501 atualizado como 000042".
    void forEachOfRun(const RunRange& range, const std::function<void(const QString& line)>& fn);

private:
    Connection& connection_;
    std::unique_ptr<BulkWriter> records_;
};

}  // namespace rp
