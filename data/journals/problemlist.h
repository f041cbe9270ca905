#pragma once

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

struct sqlite3;

namespace rp {

class Statement;

// What is wrong with a staged order before it is posted.
struct Problema {
    enum class Tipo {
        ProdutoDesconhecido,  // an item the back office does not know: it is left out
        NenhumItem,           // not one of its items would be posted
        FormaDesconhecida,    // payment form not in the back office
        ClienteDesconhecido,  // client not in the back-office client table
        TotalDiferente,       // VLTOTAL and the sum of its items differ by more than a cent
        TotalItemDiferente,   // an item's VL_TOTAL is not its quantity × price less its discount
        JaAtualizado,         // in the posting journal: it will be skipped
    };
    int pedido = -1;  // the order's row among the staged orders, in cursor order
    QString numero;
    Tipo tipo = Tipo::ProdutoDesconhecido;
    QString texto;
};

// The problems a check finds, kept in storage as they are found rather than
// in memory: a staged set of a hundred thousand orders can hold as many
// problems, and what the operator is shown of them is read back afterwards.
// The storage is a private SQLite database in a temporary file of its own,
// outside every run's transaction, gone when the list is.
class ProblemList {
public:
    ProblemList();  // throws DatabaseError
    ~ProblemList();
    ProblemList(const ProblemList&) = delete;
    ProblemList& operator=(const ProblemList&) = delete;

    // Problems come in the order of their orders (a check goes through the staged set once).
    void add(const Problema& problema);

    qint64 size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // How many distinct orders the list names.
    int pedidos() const { return pedidos_; }

    // Every problem, in the order added.
    void forEach(const std::function<void(const Problema&)>& fn) const;
    QVector<Problema> all() const;

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> insert_, select_;
    qint64 size_ = 0;
    int pedidos_ = 0;
    int lastPedido_ = -1;
};

}  // namespace rp
