#include "review/postingrun.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "data/cursor.h"
#include "data/databases.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "data/tabelas.h"
#include "data/transaction.h"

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

PostingRun::Result PostingRun::run(const QString& representante) {
    Cursor& pedidos = tabelas_.Pedidos;
    Cursor& pedidosSist = tabelas_.PedidosSist;

    // The write lock comes first: another office machine (or the back-office
    // system) posting at the same time waits here instead of reading the same
    // last code. Everything below is one transaction, so an error leaves the
    // order tables as they were and the staged orders can simply be posted again.
    Transaction transaction(pedidosSist.connection(), Transaction::Mode::Immediate);
    Result result;
    products_.clear();
    try {
        // Rows added by others before we got the lock.
        pedidosSist.refresh();
        const qint64 greatest = greatestStoredCode();

        pedidos.first();
        const int staged = pedidos.recordCount();
        if (staged > 0) {
            // A seventh digit would not fit CODIGO and PEDIDO: refuse the whole run
            // rather than post codes the back-office cannot tell apart.
            if (greatest > kMaxCode - staged)
                throw Error(QStringLiteral("Código de pedido acima de %1: nenhum pedido foi atualizado "
                                           "(maior código já gravado %2, %3 pedidos a atualizar).")
                                .arg(codeText(kMaxCode), codeText(greatest))
                                .arg(staged));
            const QString vendedor = repcode::asNumberText(representante);

            qint64 next = greatest + 1;
            while (!pedidos.eof()) {
                const QString code = codeText(next);
                postOrder(code, vendedor);
                if (result.orders == 0) result.firstCode = code;
                result.lastCode = code;
                ++result.orders;
                pedidos.next();
                ++next;
            }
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

    Connection& connection = pedidosSist.connection();
    QString table = connection.storedTableName(pedidosSist.decl().tableName());
    table.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // Digits only (blanks around them allowed); CAST gives the largest 64-bit
    // value for anything longer, which the 999999 check then refuses.
    QSqlQuery query(connection.database());
    const QString sql = QStringLiteral(
                            "SELECT MAX(CAST(TRIM(\"CODIGO\") AS INTEGER)) FROM \"%1\" "
                            "WHERE TRIM(\"CODIGO\") <> '' AND TRIM(\"CODIGO\") NOT GLOB '*[^0-9]*'")
                            .arg(table);
    if (!query.exec(sql)) throw DatabaseError(query.lastError().text());
    if (query.next() && !query.value(0).isNull()) greatest = std::max(greatest, query.value(0).toLongLong());
    return greatest;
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
        weights = Weights{produtos.number(QStringLiteral("PESO_LIQUI")), produtos.number(QStringLiteral("PESO_BRUTO"))};
    products_.insert(codigo, weights);
    return weights;
}

}  // namespace rp
