#pragma once

#include <QString>
#include <optional>

namespace rp {

class Connection;
class TableWriter;

// What an import run needs to know of each order it has staged (the row of
// each number, the last remarks of each order in the file at hand), in
// temporary tables of the staging connection: SQLite keeps them in a file of
// its own, behind its usual small page cache, and drops them with the
// connection; a rolled-back run takes their rows with it. The staging is
// always a local SQLite database, whose own upsert forms these use.
class StagingScratch {
public:
    explicit StagingScratch(Connection& staging);
    ~StagingScratch();
    StagingScratch(const StagingScratch&) = delete;
    StagingScratch& operator=(const StagingScratch&) = delete;

    void clear();

    // The first row staged under a number.
    std::optional<qint64> stagedRow(const QString& numero);
    bool isStaged(const QString& numero) { return stagedRow(numero).has_value(); }
    // A later row under the same number leaves the first one in place.
    void addStaged(const QString& numero, qint64 row);
    // Every order already in the staging table `pedidos` writes, each
    // number's first row in the staging's order.
    void addStagedRows(const TableWriter& pedidos);

    void clearRemarks();
    // The last remarks record of an order wins whole.
    void putRemark(const QString& numero, const QString& body);
    std::optional<QString> remark(const QString& numero);
    // An order stored with its remarks already: the remarks pass leaves it.
    void markApplied(const QString& numero);
    bool applied(const QString& numero);

private:
    Connection& c_;
};

}  // namespace rp
