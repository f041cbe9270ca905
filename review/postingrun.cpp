#include "review/postingrun.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

#include "data/cursor.h"
#include "data/databases.h"
#include "data/errors.h"
#include "data/ordercodes.h"
#include "data/postingjournal.h"
#include "data/repcode.h"
#include "data/stagedset.h"
#include "data/tabelas.h"
#include "data/transaction.h"
#include "review/verificacao.h"

namespace rp {

namespace {

QString codeText(qint64 code) {
    return QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
}

// OBS1 as it is, even when empty; then, for each later line that holds
// something, a bare carriage return (the back-office memo uses no line feed)
// and the line. Empty lines add nothing, not even the separator.
QString joinRemarks(const Cursor& pedido) {
    QString obs = pedido.text(QStringLiteral("OBS1"));
    for (int i = 2; i <= 6; ++i) {
        const QString line = pedido.text(QStringLiteral("OBS%1").arg(i));
        if (line.isEmpty()) continue;
        obs += QChar(13);
        obs += line;
    }
    return obs;
}

// Numbers go across as the stored double: the regional text form keeps only
// 15 significant digits, which is not always the whole value. A blank stays blank.
void copyNumber(Cursor& to, const QString& toField, const Cursor& from, const QString& fromField) {
    if (from.isNull(fromField))
        to.setNull(toField);
    else
        to.setNumber(toField, from.number(fromField));
}

}  // namespace

PostingRun::PostingRun(Tabelas& tabelas) : tabelas_(tabelas) {}

QStringList PostingRun::Result::journalLines() const {
    QStringList lines;
    if (execucao > 0) lines << QStringLiteral("Execução %1 do diário de pedidos").arg(execucao);
    for (const Posted& p : posted)
        lines << QStringLiteral("Pedido %1 atualizado como %2").arg(p.numero, p.codigo);
    return lines + skipped;
}

PostingRun::Result PostingRun::run(const QString& representante) {
    Connection& staging = tabelas_.Pedidos.connection();
    Connection& orders = tabelas_.PedidosSist.connection();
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
    Cursor& pedidos = tabelas_.Pedidos;
    Cursor& pedidosSist = tabelas_.PedidosSist;

    // The write lock comes first: another office machine (or the back-office
    // system) posting at the same time waits here instead of reading the same
    // last code or the same journal. Everything below is one transaction, so
    // an error leaves the order tables and the journal as they were and the
    // staged orders can simply be posted again.
    Transaction transaction(pedidosSist.connection(), Transaction::Mode::Immediate);
    Result result;
    products_.clear();
    try {
        stagedset::requireOwner(pedidos.connection(), repcode::normalize(representante));
        // What others stored before we got the locks.
        pedidos.refresh();
        pedidosSist.refresh();
        const qint64 greatest = greatestStoredCode();

        pedidos.first();
        const int staged = pedidos.recordCount();
        if (staged > 0) {
            const QString vendedor = repcode::asNumberText(representante);
            PostingJournal journal(pedidosSist.connection());
            QHash<QString, PostingJournal::Entry> posted = journal.postedOf(vendedor);
            const int execucao = journal.nextRun();
            const QDateTime now = QDateTime::currentDateTime();

            qint64 next = greatest + 1;
            const QString step = QStringLiteral("Atualizando os pedidos");
            for (int index = 0; !pedidos.eof(); ++index, pedidos.next()) {
                if (progress_ && index % 50 == 0) progress_(Progress{step, index, staged});
                const QString numero = pedidos.value(QStringLiteral("NUMERO")).toString();
                const PostingJournal::Key key =
                    postingKey(vendedor, numero, pedidos.value(QStringLiteral("DATA")),
                               pedidos.value(QStringLiteral("CLIENTE")).toString());
                const QString keyText = PostingJournal::keyText(key);
                if (const auto done = posted.constFind(keyText); done != posted.cend()) {
                    result.skipped << alreadyPostedText(numero, done.value());
                    continue;
                }
                // A seventh digit would not fit CODIGO and PEDIDO: refuse the whole run
                // rather than post codes the back-office cannot tell apart.
                if (greatest >= kMaxCode || next > kMaxCode)
                    throw Error(QStringLiteral("Código de pedido acima de %1: nenhum pedido foi atualizado "
                                               "(maior código já gravado %2, %3 pedidos a atualizar).")
                                    .arg(codeText(kMaxCode), codeText(greatest))
                                    .arg(result.orders + staged - index));
                const QString code = codeText(next);
                postOrder(code, vendedor);
                journal.record(key, code, now, execucao);
                posted.insert(keyText, PostingJournal::Entry{code, now, execucao});
                if (result.orders == 0) result.firstCode = code;
                result.lastCode = code;
                result.posted.append({numero, code});
                ++result.orders;
                ++next;
            }
            if (progress_) progress_(Progress{step, staged, staged});
            if (result.orders > 0) result.execucao = execucao;
        }
        transaction.commit();
    } catch (...) {
        // The half-filled rows must not be stored by a later move of their cursors.
        tabelas_.cancelPending();
        transaction.rollback();
        throw;
    }
    return result;
}

// One more than this is the next code. The last row in CODIGO;CARGA order
// must hold an integer (the back-office numbering depends on it), but it is
// not always the highest: a shorter code such as "99999" sorts after
// "100000". So the greatest code among those that are whole numbers counts
// too; codes that are not numbers cannot clash with a numeric code and are
// left out.
qint64 PostingRun::greatestStoredCode() {
    Cursor& pedidosSist = tabelas_.PedidosSist;
    pedidosSist.last();
    if (pedidosSist.recordCount() == 0) return 0;
    qint64 greatest = pedidosSist.integer(QStringLiteral("CODIGO"));

    return std::max(greatest, greatestNumericCode(pedidosSist.connection(), pedidosSist.decl().tableName(),
                                                  QStringLiteral("CODIGO")));
}

// The order row, in the order its fields are assigned; its items are posted
// before it.
void PostingRun::postOrder(const QString& code, const QString& vendedor) {
    const Cursor& pedido = tabelas_.Pedidos;
    Cursor& sist = tabelas_.PedidosSist;

    sist.append();
    sist.setText(QStringLiteral("CODIGO"), code);
    sist.setText(QStringLiteral("TIPO"), QStringLiteral("Pedido"));
    sist.setText(QStringLiteral("DATA"), pedido.text(QStringLiteral("DATA")));
    sist.setText(QStringLiteral("CLIENTE"), pedido.text(QStringLiteral("CLIENTE")));
    // The back-office keeps the order's time of day in CGC.
    sist.setText(QStringLiteral("CGC"), pedido.text(QStringLiteral("HORA")));
    sist.setText(QStringLiteral("NOM_CLI"), pedido.text(QStringLiteral("NOMECLIENTE")));
    sist.setText(QStringLiteral("VENDEDOR"), vendedor);
    copyNumber(sist, QStringLiteral("VLR_TOTAL"), pedido, QStringLiteral("VLTOTAL"));
    sist.setText(QStringLiteral("GERADO"), QStringLiteral("Não"));
    sist.setText(QStringLiteral("TPAGTO"),
                 pedido.text(QStringLiteral("TIPOPAGTO")));  // cut to 30 by the field
    sist.setText(QStringLiteral("FORM_PAGTO"), pedido.text(QStringLiteral("FORMAPAGO")));
    sist.setText(QStringLiteral("OBS"), joinRemarks(pedido));
    sist.setText(QStringLiteral("UF"), QStringLiteral("1"));
    sist.setText(QStringLiteral("TELEFONE"), QStringLiteral("Cli"));

    postItems(code, pedido.text(QStringLiteral("EMPRESA")));
    sist.post();
}

// The items the link shows for the current order, numbered in cursor order.
// An item whose product the back-office does not know is left out but keeps
// its number, so the posted SEQ can have gaps.
void PostingRun::postItems(const QString& code, const QString& empresa) {
    Cursor& itens = tabelas_.Itens;
    Cursor& sist = tabelas_.ItensSist;

    itens.first();
    int position = 1;
    while (!itens.eof()) {
        const QString produto = itens.text(QStringLiteral("PRODUTO"));
        if (const std::optional<Weights> pesos = product(produto)) {
            sist.append();
            sist.setText(QStringLiteral("PEDIDO"), code);
            sist.setText(QStringLiteral("COD_PRODUTO"), produto);
            sist.setNumber(QStringLiteral("SEQ"), position);
            sist.setText(QStringLiteral("DESCRICAO"), itens.text(QStringLiteral("DESCRICAO")));
            copyNumber(sist, QStringLiteral("QUANTIDADE"), itens, QStringLiteral("QUANTIDADE"));
            copyNumber(sist, QStringLiteral("VL_UNITARIO"), itens, QStringLiteral("VL_UNITARIO"));
            sist.setNumber(QStringLiteral("PERC_DESC"), itens.number(QStringLiteral("PERC_DESC")));
            sist.setNumber(QStringLiteral("VL_DESC"), itens.number(QStringLiteral("VL_DESC")));
            sist.setNumber(QStringLiteral("VL_TOTAL"), itens.number(QStringLiteral("VL_TOTAL")));
            sist.setNumber(QStringLiteral("VL_PRODS"), itens.number(QStringLiteral("VL_TOTAL")));
            sist.setText(QStringLiteral("TBL_PRECO"), itens.text(QStringLiteral("ESTOQUE")));
            // The weights use the quantity as this row holds it (a blank counts 0).
            const double quantidade = sist.number(QStringLiteral("QUANTIDADE"));
            sist.setNumber(QStringLiteral("PESO_LIQ"), quantidade * pesos->liquido);
            sist.setNumber(QStringLiteral("PESO_BRU"), quantidade * pesos->bruto);
            sist.setText(QStringLiteral("EMPRESA"), empresa);
            sist.post();
        }
        ++position;
        itens.next();
    }
}

std::optional<PostingRun::Weights> PostingRun::product(const QString& codigo) {
    const auto known = products_.constFind(codigo);
    if (known != products_.cend()) return known.value();
    std::optional<Weights> weights;
    Cursor& produtos = tabelas_.Produtos;
    if (produtos.locate(QStringLiteral("CODIGO"), codigo))
        weights = Weights{produtos.number(QStringLiteral("PESO_LIQUI")),
                          produtos.number(QStringLiteral("PESO_BRUTO"))};
    products_.insert(codigo, weights);
    return weights;
}

}  // namespace rp
