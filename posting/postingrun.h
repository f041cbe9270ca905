#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <memory>
#include <optional>

#include "data/base/status.h"
#include "data/journals/stagedorders.h"
#include "posting/checkrun.h"

namespace rp {

class Connection;
class DatabaseRegistry;
class KeyedLookup;
class TableWriter;
class CheckRun;

// "Atualizar": posts every staged order with its known items into the
// back-office order tables under new sequential codes, all or nothing. It
// reads and writes through statements of its own: no window's cursor is
// moved, and a window shows what was posted by reading its tables again.
class PostingRun {
public:
    explicit PostingRun(DatabaseRegistry& databases);
    ~PostingRun();

    // Told how many of the staged orders have been gone through, every few dozen orders.
    void setProgress(ProgressFn progress) { progress_ = std::move(progress); }
    // Checks every staged order as the run reads it, before posting it
    // (begin() is called under the run's locks, before anything is posted):
    // the check and the posting then read the staged set once, and see the same.
    void setCheck(CheckRun* check) { check_ = check; }
    // With a check: orders with a problem (other than being posted already)
    // are held back, left staged for correction and a later run.
    void setOnlyClean(bool onlyClean) { onlyClean_ = onlyClean; }
    // Orders read, looked up and written together (CheckRun::kBatch
    // unless told): what the run holds at once is about one batch.
    void setBatchSize(int orders) { batchSize_ = std::max(1, orders); }

    // What a run did. Which order got which code is not held here: it is
    // in the posting journal, under the run number, as soon as it is made.
    struct Result {
        int orders = 0;     // orders posted by this run
        QString firstCode;  // empty when nothing was posted
        QString lastCode;
        QStringList
            skipped;       // "Pedido 000503 já atualizado como 000044 em 16/12/2026", one per skipped order
        QStringList held;  // the numbers of the orders held back for their problems, staging order
        int execucao = 0;  // the run number in the posting journal; 0 when nothing was posted

        // The run journal's lines: the run number with its range of codes
        // (each posted order with its code is read back from the posting
        // journal, see PostingJournal::runLine), each skipped order.
        QStringList journalLines() const;
        // "2 pedidos com problemas aguardam correção"
        QString heldText() const;
    };
    // representante: the text of the code box. Throws rp::Error; on any error nothing is posted.
    //
    // Orders the posting journal already holds (same rep, device number,
    // date and client) are skipped, checked under the write lock; so are the
    // staged set's later copies of an order posted earlier in the same run.
    // The staged set is read under the staging database's write lock, so an
    // import cannot replace it half-way, and it must be the rep's own.
    Result run(const QString& representante);

    // The highest order code the six-character CODIGO can hold.
    static constexpr qint64 kMaxCode = 999999;

private:
    // Field positions, resolved once per run.
    struct Fields {
        Fields(const StagedOrders& staged, const TableWriter& sist, const TableWriter& itens);
        int numero, data, cliente, hora, nomeCliente, vlTotal, tipoPagto, formaPago, empresa;
        int obs[6];
        int produto, descricao, quantidade, vlUnitario, percDesc, vlDesc, vlTotalItem, estoque;
        int sCodigo, sTipo, sData, sCliente, sCgc, sNomCli, sVendedor, sVlrTotal, sGerado, sTpagto,
            sFormPagto, sObs, sUf, sTelefone;
        int iPedido, iProduto, iSeq, iDescricao, iQuantidade, iVlUnitario, iPercDesc, iVlDesc, iVlTotal,
            iVlProds, iTblPreco, iPesoLiq, iPesoBru, iEmpresa;
    };

    Connection& connection(const TableDecl& table);
    Result post(const QString& representante);
    void postOrder(const Fields& f, TableWriter& sist, TableWriter& sistItens,
                   const StagedOrders::Row& pedido, const QVector<StagedOrders::Row>& itens,
                   const QString& code, const QString& vendedor);
    void postItems(const Fields& f, TableWriter& sist, const QVector<StagedOrders::Row>& itens,
                   const QString& code, const QString& empresa);

    struct Weights {
        double liquido = 0;
        double bruto = 0;
    };
    // The product's weights, or nothing when the back-office does not know
    // it; the batch's products are asked about first (loadProducts).
    std::optional<Weights> product(const QString& codigo);
    void loadProducts(const StagedOrders::Batch& batch, int produtoField);

    DatabaseRegistry& databases_;
    ProgressFn progress_;
    CheckRun* check_ = nullptr;
    bool onlyClean_ = false;
    int batchSize_ = CheckRun::kBatch;
    // Each product is looked up once per run, a batch of orders' products in
    // a few statements: a run posts thousands of items of a few hundred products.
    std::unique_ptr<KeyedLookup> products_;
    FieldKind pesoLiquido_{}, pesoBruto_{};
};

}  // namespace rp
