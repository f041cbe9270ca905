#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

#include "data/journals/postingjournal.h"
#include "data/journals/problemlist.h"
#include "data/journals/stagedorders.h"
#include "data/journals/stagedorigin.h"

namespace rp {

class DatabaseRegistry;

// Checks every staged order at once, as it stands in the staging tables
// (read through its own statements, whatever the window shows), and lists
// every problem. Only "already posted" changes what posting does;
// the others are for the operator to see before posting.
class CheckRun {
public:
    explicit CheckRun(DatabaseRegistry& databases);
    ~CheckRun();

    // representante: the code as the box holds it. Throws rp::Error, also
    // when the staging cannot be checked (no owner, orders without their
    // identity: see stagedorigin::notPostableReason).
    QVector<Problema> run(const QString& representante);
    // The same check, its problems left in lista() rather than returned
    // (a large staged set can have as many problems as orders).
    void verify(const QString& representante);

    // The same check, one order at a time, for a run that reads the staged
    // orders anyway (the posting of the command line): begin() before the
    // first order (the posting journal is read as it stands then), then for
    // each batch of orders prepare() (the back office is asked about the
    // batch's codes at once) and check() for each of its orders in the
    // list's order, with at least the fields below read.
    void begin(const QString& representante);
    void prepare(const StagedOrders::Batch& batch);
    // The same for a posting, which looks the batch up in the posting
    // journal anyway (postedInBatch, for this representative): one look-up
    // less a batch.
    void prepare(const StagedOrders::Batch& batch, const QHash<qint64, stagedorigin::Posted>& posted);
    // check() also wants the orders' origin (StagedOrders::readOrigin). True
    // when the order has a problem other than being posted already.
    bool check(int row, const StagedOrders::Row& pedido, const QVector<StagedOrders::Row>& itens);
    // What was found, in the orders' order: read back from the list.
    QVector<Problema> problemas() const;
    // Empty before begin().
    const ProblemList& lista() const;
    static const QStringList& orderFields();
    static const QStringList& itemFields();

    // How many distinct orders the list names.
    static int pedidosComProblema(const QVector<Problema>& problemas);

    // Orders per batch: the look-ups of a batch are a few statements.
    static constexpr int kBatch = 1000;

private:
    struct State;
    DatabaseRegistry& databases_;
    std::unique_ptr<State> s_;
};

// The journal key of a staged order: rep as posted, device number, date, client.
PostingJournal::Key postingKey(const QString& vendedor, const QString& numero, const QVariant& data,
                               const QString& cliente);

// The orders of a batch (read with StagedOrders::readOrigin) that the
// posting journal holds under `vendedor`, by staged row: one look-up for the
// batch, of the orders as the device sent them. It sees every row written on
// the journal's connection so far, those of a posting still running included.
QHash<qint64, stagedorigin::Posted> postedInBatch(PostingJournal& journal, const QString& vendedor,
                                                  const StagedOrders::Batch& batch);

// "Pedido 000503 já atualizado como 000044 em 16/12/2026"; with edited,
// "…; as alterações não serão atualizadas".
QString alreadyPostedText(const QString& numero, const PostingJournal::Entry& entry, bool edited = false);

}  // namespace rp
