#include "posting/postingrun.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

#include "data/backend/databases.h"
#include "data/backend/transaction.h"
#include "data/base/errors.h"
#include "data/base/repcode.h"
#include "data/journals/ordercodes.h"
#include "data/journals/postingjournal.h"
#include "data/journals/stagedorigin.h"
#include "data/journals/stagedset.h"
#include "data/tables/declarations.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/keyedlookup.h"
#include "data/tables/tablewriter.h"
#include "posting/checkrun.h"

namespace rp {

namespace {

QString codeText(qint64 code) {
    return QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
}

// OBS1 as it is, even when empty; then, for each later line that holds
// something, a bare carriage return (the back-office memo uses no line feed)
// and the line. Empty lines add nothing, not even the separator.
QString joinRemarks(const StagedOrders::Row& pedido, const int (&fields)[6]) {
    QString obs = pedido.text(fields[0]);
    for (int i = 1; i < 6; ++i) {
        const QString line = pedido.text(fields[i]);
        if (line.isEmpty()) continue;
        obs += QChar(13);
        obs += line;
    }
    return obs;
}

// Numbers go across as the stored double: the regional text form keeps only
// 15 significant digits, which is not always the whole value. A blank stays blank.
void copyNumber(TableWriter& to, int toField, const StagedOrders::Row& from, int fromField) {
    if (from.isNull(fromField))
        to.setNull(toField);
    else
        to.setNumber(toField, from.number(fromField));
}

}  // namespace

PostingRun::PostingRun(DatabaseRegistry& databases) : databases_(databases) {}

PostingRun::~PostingRun() = default;

Connection& PostingRun::connection(const TableDecl& table) {
    return databases_.connection(table.database);
}

QStringList PostingRun::Result::journalLines() const {
    QStringList lines;
    if (execucao > 0) lines << PostingJournal::runLine(execucao, orders, firstCode, lastCode);
    lines += skipped;
    if (!held.isEmpty()) lines << heldText() + QStringLiteral(": ") + held.join(QStringLiteral(", "));
    return lines;
}

QString PostingRun::Result::heldText() const {
    return held.size() == 1 ? QStringLiteral("1 pedido com problemas aguarda correção")
                            : QStringLiteral("%1 pedidos com problemas aguardam correção").arg(held.size());
}

PostingRun::Result PostingRun::run(const QString& representante) {
    Connection& staging = connection(decl::Pedidos());
    Connection& orders = connection(decl::PedidosSist());
    // The staged set is read under the staging database's write lock: an
    // import (here or in another program) that would replace it waits until
    // the posting ends, and the posting never reads a half-replaced set.
    std::optional<Transaction> stagingLock;
    if (&staging != &orders) {
        try {
            stagingLock.emplace(staging, Transaction::Mode::Immediate);
        } catch (const DatabaseError& e) {
            throw DatabaseError(
                QStringLiteral("Os pedidos recebidos estão sendo importados ou atualizados por "
                               "outro programa; tente de novo quando ele terminar (%1)")
                    .arg(e.text()));
        }
    }
    Result result = post(representante);
    if (stagingLock) stagingLock->commit();  // nothing was written there: this only ends the read
    return result;
}

PostingRun::Result PostingRun::post(const QString& representante) {
    const TableDecl& pedidosSist = decl::PedidosSist();
    const TableDecl& itensSist = decl::ItensSist();
    const TableDecl& produtos = decl::Produtos();
    Connection& staging = connection(decl::Pedidos());
    Connection& orders = connection(pedidosSist);
    Connection& products = connection(produtos);

    // The write lock comes first: another office machine (or the back-office
    // system) posting at the same time waits here instead of reading the same
    // last code or the same journal. Everything below is one transaction, so
    // an error leaves the order tables and the journal as they were and the
    // staged orders can simply be posted again.
    Transaction transaction(orders, Transaction::Mode::Immediate,
                            orders.storedTableName(pedidosSist.tableName()));
    // The products are only read: one snapshot of them for the whole run.
    const ReadSnapshot snapshot({&products});
    Result result;
    pesoLiquido_ = produtos.fields[produtos.fieldIndex(QStringLiteral("PESO_LIQUI"))].kind;
    pesoBruto_ = produtos.fields[produtos.fieldIndex(QStringLiteral("PESO_BRUTO"))].kind;
    products_ = std::make_unique<KeyedLookup>(
        products, produtos, produtos.database, QStringLiteral("CODIGO"),
        QStringList{QStringLiteral("PESO_LIQUI"), QStringLiteral("PESO_BRUTO")});
    try {
        stagedset::requireOwner(staging, repcode::normalize(representante));
        stagedorigin::requirePostable(staging);
        const qint64 greatest = greatestStoredCode(orders, pedidosSist, pedidosSist.database);
        TableWriter sist(orders, pedidosSist, pedidosSist.database);
        TableWriter sistItens(connection(itensSist), itensSist, itensSist.database);
        QStringList orderFields = {
            QStringLiteral("NUMERO"),    QStringLiteral("DATA"),        QStringLiteral("CLIENTE"),
            QStringLiteral("HORA"),      QStringLiteral("NOMECLIENTE"), QStringLiteral("VLTOTAL"),
            QStringLiteral("TIPOPAGTO"), QStringLiteral("FORMAPAGO"),   QStringLiteral("EMPRESA")};
        for (int i = 1; i <= 6; ++i) orderFields << QStringLiteral("OBS%1").arg(i);
        QStringList itemFields = {QStringLiteral("PRODUTO"),    QStringLiteral("DESCRICAO"),
                                  QStringLiteral("QUANTIDADE"), QStringLiteral("VL_UNITARIO"),
                                  QStringLiteral("PERC_DESC"),  QStringLiteral("VL_DESC"),
                                  QStringLiteral("VL_TOTAL"),   QStringLiteral("ESTOQUE")};
        if (check_) {
            for (const QString& field : CheckRun::orderFields())
                if (!orderFields.contains(field)) orderFields << field;
            for (const QString& field : CheckRun::itemFields())
                if (!itemFields.contains(field)) itemFields << field;
        }
        StagedOrders staged(databases_, orderFields, itemFields);
        staged.readOrigin();
        const Fields f(staged, sist, sistItens);
        const int count = staged.count();
        if (check_) check_->begin(representante);
        if (count > 0) {
            const QString vendedor = repcode::asNumberText(representante);
            PostingJournal journal(orders);
            const int execucao = journal.nextRun();
            // What the journal holds of a batch's orders, looked up before the
            // batch is written: under the write lock, so what another machine
            // posted is seen, and on the connection the run writes its journal
            // rows on, so the orders this run posted in earlier batches are
            // seen too (under this run's number). Only a copy of an order in
            // the same batch is kept here, for the batch.
            QHash<qint64, stagedorigin::Posted> batchPosted;
            QHash<QString, PostingJournal::Entry> postedInThisBatch;
            // In bulk, opened in the order an order's rows are written: its
            // items, then the order, then its journal row. The server then
            // has an order's items before its header and the header before
            // its journal row, as a trigger on the order table expects.
            sistItens.openBulk({f.iPedido, f.iProduto, f.iSeq, f.iDescricao, f.iQuantidade, f.iVlUnitario,
                                f.iPercDesc, f.iVlDesc, f.iVlTotal, f.iVlProds, f.iTblPreco, f.iPesoLiq,
                                f.iPesoBru, f.iEmpresa});
            sist.openBulk({f.sCodigo, f.sTipo, f.sData, f.sCliente, f.sCgc, f.sNomCli, f.sVendedor,
                           f.sVlrTotal, f.sGerado, f.sTpagto, f.sFormPagto, f.sObs, f.sUf, f.sTelefone});
            journal.openRecords();
            const QDateTime now = QDateTime::currentDateTime();
            // Stored as UTC: converted once here rather than for every order.
            const QDateTime nowUtc = now.toUTC();
            const QString step = QStringLiteral("Atualizando os pedidos");

            qint64 next = greatest + 1;
            const auto postOne = [&](int index, const StagedOrders::Row& pedido,
                                     const QVector<StagedOrders::Row>& itens) {
                if (progress_ && index % 50 == 0) progress_(Progress{step, index, count});
                const bool problems = check_ && check_->check(index, pedido, itens);
                const QString numero = pedido.value(f.numero).toString();
                // The order as the device sent it, not as the grid may have
                // changed it: that is what the journal knows it by.
                const StagedOrders::Row::Origin& origin = pedido.origin();
                const PostingJournal::Key key{vendedor, origin.numero, origin.data, origin.cliente};
                if (const auto done = batchPosted.constFind(pedido.rowId()); done != batchPosted.cend()) {
                    if (done->entry.execucao == execucao) {  // an earlier copy in this run
                        result.skipped << alreadyPostedText(numero, done->entry);
                        return;
                    }
                    const bool edited = done->edited || numero != origin.numero ||
                                        stagedorigin::dayText(pedido.value(f.data)) != origin.data ||
                                        pedido.value(f.cliente).toString() != origin.cliente;
                    result.skipped << alreadyPostedText(numero, done->entry, edited);
                    return;
                }
                const QString keyText = PostingJournal::keyText(key);
                if (const auto done = postedInThisBatch.constFind(keyText);
                    done != postedInThisBatch.cend()) {
                    result.skipped << alreadyPostedText(numero, done.value());
                    return;
                }
                if (problems && onlyClean_) {
                    result.held << numero;
                    return;
                }
                // A seventh digit would not fit CODIGO and PEDIDO: refuse the whole run
                // rather than post codes the back-office cannot tell apart.
                if (greatest >= kMaxCode || next > kMaxCode)
                    throw Error(QStringLiteral("Código de pedido acima de %1: nenhum pedido foi atualizado "
                                               "(maior código já gravado %2, %3 pedidos a atualizar).")
                                    .arg(codeText(kMaxCode), codeText(greatest))
                                    .arg(result.orders + count - index));
                const QString code = codeText(next);
                try {
                    postOrder(f, sist, sistItens, pedido, itens, code, vendedor);
                } catch (const ValueTooLong& e) {
                    throw DatabaseError(
                        QStringLiteral("Pedido %1: %2; nenhum pedido foi atualizado.").arg(numero, e.text()));
                }
                journal.record(key, code, nowUtc, execucao);
                postedInThisBatch.insert(keyText, PostingJournal::Entry{code, now, execucao});
                if (result.orders == 0) result.firstCode = code;
                result.lastCode = code;
                ++result.orders;
                ++next;
            };
            staged.forEachBatch(batchSize_, [&](const StagedOrders::Batch& batch) {
                // Every look-up of the batch comes before its writes: on a
                // server the rows waiting are then sent once a batch, by the
                // first of them, rather than before each look-up.
                batchPosted = postedInBatch(journal, vendedor, batch);
                if (check_) check_->prepare(batch, batchPosted);
                loadProducts(batch, f.produto);
                postedInThisBatch.clear();
                for (const StagedOrders::Order& o : batch) postOne(o.index, o.order, o.items);
            });
            sistItens.finishBulk();
            sist.finishBulk();
            if (progress_) progress_(Progress{step, count, count});
            if (result.orders > 0) result.execucao = execucao;
        }
        transaction.commit();
    } catch (...) {
        transaction.rollback();
        throw;
    }
    return result;
}

PostingRun::Fields::Fields(const StagedOrders& staged, const TableWriter& sist, const TableWriter& itens)
    : numero(staged.orderField(QStringLiteral("NUMERO"))),
      data(staged.orderField(QStringLiteral("DATA"))),
      cliente(staged.orderField(QStringLiteral("CLIENTE"))),
      hora(staged.orderField(QStringLiteral("HORA"))),
      nomeCliente(staged.orderField(QStringLiteral("NOMECLIENTE"))),
      vlTotal(staged.orderField(QStringLiteral("VLTOTAL"))),
      tipoPagto(staged.orderField(QStringLiteral("TIPOPAGTO"))),
      formaPago(staged.orderField(QStringLiteral("FORMAPAGO"))),
      empresa(staged.orderField(QStringLiteral("EMPRESA"))),
      produto(staged.itemField(QStringLiteral("PRODUTO"))),
      descricao(staged.itemField(QStringLiteral("DESCRICAO"))),
      quantidade(staged.itemField(QStringLiteral("QUANTIDADE"))),
      vlUnitario(staged.itemField(QStringLiteral("VL_UNITARIO"))),
      percDesc(staged.itemField(QStringLiteral("PERC_DESC"))),
      vlDesc(staged.itemField(QStringLiteral("VL_DESC"))),
      vlTotalItem(staged.itemField(QStringLiteral("VL_TOTAL"))),
      estoque(staged.itemField(QStringLiteral("ESTOQUE"))),
      sCodigo(sist.field(QStringLiteral("CODIGO"))),
      sTipo(sist.field(QStringLiteral("TIPO"))),
      sData(sist.field(QStringLiteral("DATA"))),
      sCliente(sist.field(QStringLiteral("CLIENTE"))),
      sCgc(sist.field(QStringLiteral("CGC"))),
      sNomCli(sist.field(QStringLiteral("NOM_CLI"))),
      sVendedor(sist.field(QStringLiteral("VENDEDOR"))),
      sVlrTotal(sist.field(QStringLiteral("VLR_TOTAL"))),
      sGerado(sist.field(QStringLiteral("GERADO"))),
      sTpagto(sist.field(QStringLiteral("TPAGTO"))),
      sFormPagto(sist.field(QStringLiteral("FORM_PAGTO"))),
      sObs(sist.field(QStringLiteral("OBS"))),
      sUf(sist.field(QStringLiteral("UF"))),
      sTelefone(sist.field(QStringLiteral("TELEFONE"))),
      iPedido(itens.field(QStringLiteral("PEDIDO"))),
      iProduto(itens.field(QStringLiteral("COD_PRODUTO"))),
      iSeq(itens.field(QStringLiteral("SEQ"))),
      iDescricao(itens.field(QStringLiteral("DESCRICAO"))),
      iQuantidade(itens.field(QStringLiteral("QUANTIDADE"))),
      iVlUnitario(itens.field(QStringLiteral("VL_UNITARIO"))),
      iPercDesc(itens.field(QStringLiteral("PERC_DESC"))),
      iVlDesc(itens.field(QStringLiteral("VL_DESC"))),
      iVlTotal(itens.field(QStringLiteral("VL_TOTAL"))),
      iVlProds(itens.field(QStringLiteral("VL_PRODS"))),
      iTblPreco(itens.field(QStringLiteral("TBL_PRECO"))),
      iPesoLiq(itens.field(QStringLiteral("PESO_LIQ"))),
      iPesoBru(itens.field(QStringLiteral("PESO_BRU"))),
      iEmpresa(itens.field(QStringLiteral("EMPRESA"))) {
    for (int i = 1; i <= 6; ++i) obs[i - 1] = staged.orderField(QStringLiteral("OBS%1").arg(i));
}

// The order row, in the order its fields are assigned; its items are posted
// before it.
void PostingRun::postOrder(const Fields& f, TableWriter& sist, TableWriter& sistItens,
                           const StagedOrders::Row& pedido, const QVector<StagedOrders::Row>& itens,
                           const QString& code, const QString& vendedor) {
    sist.setText(f.sCodigo, code);
    sist.setText(f.sTipo, QStringLiteral("Pedido"));
    sist.setText(f.sData, pedido.text(f.data));
    sist.setText(f.sCliente, pedido.text(f.cliente));
    // The back-office keeps the order's time of day in CGC.
    sist.setText(f.sCgc, pedido.text(f.hora));
    sist.setText(f.sNomCli, pedido.text(f.nomeCliente));
    sist.setText(f.sVendedor, vendedor);
    copyNumber(sist, f.sVlrTotal, pedido, f.vlTotal);
    sist.setText(f.sGerado, QStringLiteral("Não"));
    sist.setText(f.sTpagto, pedido.text(f.tipoPagto));  // cut to 30 by the field
    sist.setText(f.sFormPagto, pedido.text(f.formaPago));
    sist.setText(f.sObs, joinRemarks(pedido, f.obs));
    sist.setText(f.sUf, QStringLiteral("1"));
    sist.setText(f.sTelefone, QStringLiteral("Cli"));

    postItems(f, sistItens, itens, code, pedido.text(f.empresa));
    sist.add();
}

// The items the link shows for the order, numbered in the link's order. An
// item whose product the back-office does not know is left out but keeps
// its number, so the posted SEQ can have gaps.
void PostingRun::postItems(const Fields& f, TableWriter& sist, const QVector<StagedOrders::Row>& itens,
                           const QString& code, const QString& empresa) {
    int position = 1;
    for (const StagedOrders::Row& item : itens) {
        const QString produto = item.text(f.produto);
        if (const std::optional<Weights> pesos = product(produto)) {
            sist.setText(f.iPedido, code);
            sist.setText(f.iProduto, produto);
            sist.setNumber(f.iSeq, position);
            sist.setText(f.iDescricao, item.text(f.descricao));
            copyNumber(sist, f.iQuantidade, item, f.quantidade);
            copyNumber(sist, f.iVlUnitario, item, f.vlUnitario);
            sist.setNumber(f.iPercDesc, item.number(f.percDesc));
            sist.setNumber(f.iVlDesc, item.number(f.vlDesc));
            sist.setNumber(f.iVlTotal, item.number(f.vlTotalItem));
            sist.setNumber(f.iVlProds, item.number(f.vlTotalItem));
            sist.setText(f.iTblPreco, item.text(f.estoque));
            // The weights use the quantity as this row holds it (a blank counts 0).
            const double quantidade =
                fieldcodec::toNumber(sist.decl().fields[f.iQuantidade].kind, sist.value(f.iQuantidade));
            sist.setNumber(f.iPesoLiq, quantidade * pesos->liquido);
            sist.setNumber(f.iPesoBru, quantidade * pesos->bruto);
            sist.setText(f.iEmpresa, empresa);
            sist.add();
        }
        ++position;
    }
}

void PostingRun::loadProducts(const StagedOrders::Batch& batch, int produtoField) {
    if (!products_->batches()) return;
    QStringList codes;
    for (const StagedOrders::Order& o : batch)
        for (const StagedOrders::Row& item : o.items) codes << item.text(produtoField);
    products_->load(codes);
}

std::optional<PostingRun::Weights> PostingRun::product(const QString& codigo) {
    if (!products_->asked(codigo)) products_->load({codigo});
    const QVector<QVariant>* found = products_->values(codigo);
    if (!found) return std::nullopt;
    return Weights{fieldcodec::toNumber(pesoLiquido_, found->at(0)),
                   fieldcodec::toNumber(pesoBruto_, found->at(1))};
}

}  // namespace rp
