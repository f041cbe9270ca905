#include "posting/checkrun.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>

#include "data/backend/databases.h"
#include "data/backend/transaction.h"
#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/base/repcode.h"
#include "data/journals/problemlist.h"
#include "data/journals/stagedorders.h"
#include "data/journals/stagedorigin.h"
#include "data/journals/stagedset.h"
#include "data/tables/declarations.h"
#include "data/tables/keyedlookup.h"
#include "posting/itemtotal.h"

namespace rp {

namespace {
// About a megabyte of known clients.
constexpr int kKnownClients = 10000;
}  // namespace

PostingJournal::Key postingKey(const QString& vendedor, const QString& numero, const QVariant& data,
                               const QString& cliente) {
    return {vendedor, numero, stagedorigin::dayText(data), cliente};
}

QString alreadyPostedText(const QString& numero, const PostingJournal::Entry& entry, bool edited) {
    QString text = QStringLiteral("Pedido %1 já atualizado como %2 em %3")
                       .arg(numero, entry.codigo, Regional::dateToText(entry.atualizadoEm.date()));
    if (edited) text += QStringLiteral("; as alterações não serão atualizadas");
    return text;
}

QHash<qint64, stagedorigin::Posted> postedInBatch(PostingJournal& journal, const QString& vendedor,
                                                  const StagedOrders::Batch& batch) {
    QHash<qint64, stagedorigin::Posted> found;
    QVector<PostingJournal::Key> keys;
    keys.reserve(batch.size());
    for (const StagedOrders::Order& o : batch) {
        const StagedOrders::Row::Origin& origin = o.order.origin();
        if (origin.known) keys.append({vendedor, origin.numero, origin.data, origin.cliente});
    }
    if (keys.isEmpty()) return found;
    const QHash<QString, PostingJournal::Entry> entries = journal.postedAmong(keys);
    if (entries.isEmpty()) return found;
    for (const StagedOrders::Order& o : batch) {
        const StagedOrders::Row::Origin& origin = o.order.origin();
        if (!origin.known) continue;
        const PostingJournal::Key key{vendedor, origin.numero, origin.data, origin.cliente};
        const auto it = entries.constFind(PostingJournal::keyText(key));
        if (it != entries.cend())
            found.insert(o.order.rowId(), stagedorigin::Posted{key, it.value(), origin.edited});
    }
    return found;
}

namespace {

// Whether the operator changed a posted order since it arrived: an edit in
// the grids is noted beside it; its identity fields are also compared, for
// a change made outside the grids.
bool edited(const stagedorigin::Posted& posted, const StagedOrders::Row& pedido, int fNumero, int fData,
            int fCliente) {
    return posted.edited || pedido.value(fNumero).toString() != posted.key.numero ||
           stagedorigin::dayText(pedido.value(fData)) != posted.key.data ||
           pedido.value(fCliente).toString() != posted.key.cliente;
}

}  // namespace

struct CheckRun::State {
    explicit State(DatabaseRegistry& databases)
        : produtos(lookup(databases, decl::Produtos())),
          formas(lookup(databases, decl::Formas())),
          clientes(lookup(databases, decl::Clientes())),
          fNumero(decl::Pedidos().fieldIndex(QStringLiteral("NUMERO"))),
          fData(decl::Pedidos().fieldIndex(QStringLiteral("DATA"))),
          fCliente(decl::Pedidos().fieldIndex(QStringLiteral("CLIENTE"))),
          fForma(decl::Pedidos().fieldIndex(QStringLiteral("FORMAPAGO"))),
          fTotal(decl::Pedidos().fieldIndex(QStringLiteral("VLTOTAL"))),
          fProduto(decl::Itens().fieldIndex(QStringLiteral("PRODUTO"))),
          fItemTotal(decl::Itens().fieldIndex(QStringLiteral("VL_TOTAL"))),
          fQuantidade(decl::Itens().fieldIndex(QStringLiteral("QUANTIDADE"))),
          fUnitario(decl::Itens().fieldIndex(QStringLiteral("VL_UNITARIO"))),
          fPercDesc(decl::Itens().fieldIndex(QStringLiteral("PERC_DESC"))) {}

    // A back-office table asked whether it knows a code.
    static KeyedLookup lookup(DatabaseRegistry& databases, const TableDecl& table) {
        return KeyedLookup(databases.connection(table.database), table, table.database,
                           QStringLiteral("CODIGO"));
    }

    // The products and payment forms are few and asked about again and
    // again: known for the whole check. The clients can be as many as the
    // orders: what is known of them is dropped past a few thousand.
    KeyedLookup produtos, formas, clientes;
    const int fNumero, fData, fCliente, fForma, fTotal, fProduto, fItemTotal, fQuantidade, fUnitario,
        fPercDesc;
    std::optional<QString> vendedor;  // the code as posted, when it is a number
    // Runs of the journal numbered from this one on were not there when the
    // check began: a posting that checks as it goes writes them itself.
    int runsBefore = 0;
    // The current batch's staged orders the journal holds, by staged row (as
    // the device sent them).
    QHash<qint64, stagedorigin::Posted> posted;
    ProblemList problemas;

    static bool knows(KeyedLookup& lookup, const QString& code) {
        if (!lookup.asked(code)) lookup.load({code});
        return lookup.knows(code);
    }
};

CheckRun::CheckRun(DatabaseRegistry& databases) : databases_(databases) {}

CheckRun::~CheckRun() = default;

const QStringList& CheckRun::orderFields() {
    static const QStringList fields = {QStringLiteral("NUMERO"), QStringLiteral("DATA"),
                                       QStringLiteral("CLIENTE"), QStringLiteral("FORMAPAGO"),
                                       QStringLiteral("VLTOTAL")};
    return fields;
}

const QStringList& CheckRun::itemFields() {
    static const QStringList fields = {QStringLiteral("PRODUTO"), QStringLiteral("VL_TOTAL"),
                                       QStringLiteral("QUANTIDADE"), QStringLiteral("VL_UNITARIO"),
                                       QStringLiteral("PERC_DESC")};
    return fields;
}

int CheckRun::pedidosComProblema(const QVector<Problema>& problemas) {
    QSet<int> rows;
    for (const Problema& p : problemas) rows.insert(p.pedido);
    return int(rows.size());
}

QVector<Problema> CheckRun::run(const QString& representante) {
    verify(representante);
    return problemas();
}

void CheckRun::verify(const QString& representante) {
    // Everything here is only read: one snapshot of each database for the whole check.
    const auto connection = [this](const TableDecl& table) -> Connection& {
        return databases_.connection(table.database);
    };
    Connection& staging = connection(decl::Pedidos());
    const ReadSnapshot snapshot({&staging, &connection(decl::Itens()), &connection(decl::Produtos()),
                                 &connection(decl::Formas()), &connection(decl::Clientes()),
                                 &connection(decl::PedidosSist())});
    stagedset::requireOwner(staging, repcode::normalize(representante));
    stagedorigin::requirePostable(staging);
    // The staged orders in the grid's order, each with the items its link shows.
    StagedOrders staged(databases_, orderFields(), itemFields());
    staged.readOrigin();
    begin(representante);
    staged.forEachBatch(kBatch, [this](const StagedOrders::Batch& batch) {
        prepare(batch);
        for (const StagedOrders::Order& o : batch) check(o.index, o.order, o.items);
    });
}

void CheckRun::prepare(const StagedOrders::Batch& batch) {
    QHash<qint64, stagedorigin::Posted> posted;
    if (s_->vendedor) {
        PostingJournal journal(databases_.connection(decl::PedidosSist().database));
        posted = postedInBatch(journal, *s_->vendedor, batch);
    }
    prepare(batch, posted);
}

void CheckRun::prepare(const StagedOrders::Batch& batch, const QHash<qint64, stagedorigin::Posted>& found) {
    State& c = *s_;
    c.posted.clear();
    if (c.vendedor)
        for (const auto& [pedido, posted] : found.asKeyValueRange())
            if (posted.entry.execucao < c.runsBefore) c.posted.insert(pedido, posted);
    c.clientes.forgetBeyond(kKnownClients);
    if (!c.produtos.batches() && !c.formas.batches() && !c.clientes.batches()) return;
    QStringList produtos, formas, clientes;
    for (const StagedOrders::Order& o : batch) {
        formas << o.order.value(c.fForma).toString();
        clientes << o.order.value(c.fCliente).toString();
        for (const StagedOrders::Row& item : o.items) produtos << item.value(c.fProduto).toString();
    }
    c.produtos.load(produtos);
    c.formas.load(formas);
    c.clientes.load(clientes);
}

const ProblemList& CheckRun::lista() const {
    static const ProblemList none;
    return s_ ? s_->problemas : none;
}

void CheckRun::begin(const QString& representante) {
    s_ = std::make_unique<State>(databases_);
    // Already posted: only when the code is a number, as posting needs it.
    try {
        s_->vendedor = repcode::asNumberText(representante);
    } catch (const ConversionError&) {
    }
    // The journal as it stands now: what is already posted is looked up a
    // batch at a time (prepare), among the runs before this moment.
    if (s_->vendedor)
        s_->runsBefore = PostingJournal(databases_.connection(decl::PedidosSist().database)).nextRun();
}

QVector<Problema> CheckRun::problemas() const {
    return s_ ? s_->problemas.all() : QVector<Problema>();
}

bool CheckRun::check(int row, const StagedOrders::Row& pedido, const QVector<StagedOrders::Row>& own) {
    State& c = *s_;
    const qsizetype before = c.problemas.size();
    const QString numero = pedido.value(c.fNumero).toString();
    auto add = [&](Problema::Tipo tipo, const QString& texto) {
        c.problemas.add({row, numero, tipo, texto});
    };

    // Judged by the order as the device sent it: an edit in the grid does
    // not make a posted order a new one.
    if (const auto it = c.posted.constFind(pedido.rowId()); it != c.posted.cend()) {
        add(Problema::Tipo::JaAtualizado,
            alreadyPostedText(numero, it->entry, edited(*it, pedido, c.fNumero, c.fData, c.fCliente)));
        return false;  // it will not be posted: nothing else about it matters
    }

    double sum = 0;
    int known = 0;
    for (int i = 0; i < own.size(); ++i) {
        const QString produto = own[i].value(c.fProduto).toString();
        sum += own[i].value(c.fItemTotal).toDouble();
        const double itemTotal = own[i].value(c.fItemTotal).toDouble();
        const itemtotal::Values expected =
            itemtotal::compute(own[i].value(c.fQuantidade).toDouble(), own[i].value(c.fUnitario).toDouble(),
                               own[i].value(c.fPercDesc).toDouble());
        if (itemtotal::differ(itemTotal, expected.total))
            add(Problema::Tipo::TotalItemDiferente,
                QStringLiteral("Pedido %1: item %2 (produto %3) com total %4; quantidade × preço menos o "
                               "desconto dá %5")
                    .arg(numero)
                    .arg(i + 1)
                    .arg(produto.trimmed(), Regional::formatFloat(itemTotal, QStringLiteral("###,##0.00")),
                         Regional::formatFloat(expected.total, QStringLiteral("###,##0.00"))));
        if (State::knows(c.produtos, produto))
            ++known;
        else
            add(Problema::Tipo::ProdutoDesconhecido,
                QStringLiteral("Pedido %1: produto %2 não cadastrado; o item %3 não será atualizado")
                    .arg(numero,
                         produto.trimmed().isEmpty() ? QStringLiteral("em branco") : produto.trimmed())
                    .arg(i + 1));
    }
    if (known == 0)
        add(Problema::Tipo::NenhumItem,
            own.isEmpty() ? QStringLiteral("Pedido %1: sem itens").arg(numero)
                          : QStringLiteral("Pedido %1: nenhum item será atualizado").arg(numero));

    const QString forma = pedido.value(c.fForma).toString();
    if (!State::knows(c.formas, forma))
        add(Problema::Tipo::FormaDesconhecida,
            QStringLiteral("Pedido %1: forma de pagamento %2 não cadastrada")
                .arg(numero, forma.trimmed().isEmpty() ? QStringLiteral("em branco") : forma));

    const QString cliente = pedido.value(c.fCliente).toString();
    if (!State::knows(c.clientes, cliente))
        add(Problema::Tipo::ClienteDesconhecido,
            QStringLiteral("Pedido %1: cliente %2 não cadastrado")
                .arg(numero, cliente.trimmed().isEmpty() ? QStringLiteral("em branco") : cliente));

    const double total = pedido.value(c.fTotal).toDouble();
    // Sums of cents carry binary noise: a cent and a hair is still a cent.
    if (itemtotal::differ(total, sum))
        add(Problema::Tipo::TotalDiferente,
            QStringLiteral("Pedido %1: total %2 difere da soma dos itens %3")
                .arg(numero, Regional::formatFloat(total, QStringLiteral("###,##0.00")),
                     Regional::formatFloat(sum, QStringLiteral("###,##0.00"))));
    return c.problemas.size() > before;
}

}  // namespace rp
