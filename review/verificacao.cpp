#include "review/verificacao.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>

#include "data/databases.h"
#include "data/errors.h"
#include "data/regional.h"
#include "data/repcode.h"
#include "data/sqltext.h"
#include "data/statement.h"
#include "data/tabelas.h"

namespace rp {

namespace {

// The item's order: NUMERO and SEQ, as the master link pairs them.
QString orderKey(const QString& numero, double seq) {
    return numero + QChar(0x1f) + QString::number(seq, 'g', 17);
}

struct StagedItem {
    QString produto;
    double total = 0;
};

// Whether a code is in a back-office table, each code asked once.
class Lookup {
public:
    Lookup(Connection& connection, const QString& table, const QString& field)
        : statement_(connection.cached(
              QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                  .arg(quoteIdentifier(connection.storedTableName(table)), quoteIdentifier(field)))) {}

    bool knows(const QString& code) {
        const auto it = known_.constFind(code);
        if (it != known_.cend()) return it.value();
        statement_.reset();
        statement_.bind(0, code);
        bool found = false;
        statement_.forEachRow([&](const Statement&) { found = true; });
        known_.insert(code, found);
        return found;
    }

private:
    Statement& statement_;
    QHash<QString, bool> known_;
};

}  // namespace

PostingJournal::Key postingKey(const QString& vendedor, const QString& numero, const QVariant& data,
                               const QString& cliente) {
    QString day;
    if (!data.isNull()) {
        const QDate d = data.toDate();
        day = d.isValid() ? d.toString(Qt::ISODate) : data.toString();
    }
    return {vendedor, numero, day, cliente};
}

QString alreadyPostedText(const QString& numero, const PostingJournal::Entry& entry) {
    return QStringLiteral("Pedido %1 já atualizado como %2 em %3")
        .arg(numero, entry.codigo, Regional::dateToText(entry.atualizadoEm.date()));
}

VerificacaoPedidos::VerificacaoPedidos(Tabelas& tabelas) : t_(tabelas) {}

int VerificacaoPedidos::pedidosComProblema(const QVector<Problema>& problemas) {
    QSet<int> rows;
    for (const Problema& p : problemas) rows.insert(p.pedido);
    return int(rows.size());
}

QVector<Problema> VerificacaoPedidos::run(const QString& representante) {
    Cursor& pedidos = t_.Pedidos;
    Connection& staging = pedidos.connection();

    // Every staged item, grouped by the order the link gives it, in cursor order.
    QHash<QString, QVector<StagedItem>> items;
    {
        Statement& s = staging.cached(
            QStringLiteral("SELECT \"NUMERO\", \"SEQ\", \"PRODUTO\", \"VL_TOTAL\" FROM %1 ORDER BY rowid")
                .arg(quoteIdentifier(staging.storedTableName(t_.Itens.decl().tableName()))));
        s.reset();
        s.forEachRow([&](const Statement& row) {
            items[orderKey(row.column(0).toString(), row.column(1).toDouble())].append(
                StagedItem{row.column(2).toString(), row.column(3).toDouble()});
        });
    }

    Connection& retaguarda = t_.Produtos.connection();
    Lookup produtos(retaguarda, t_.Produtos.decl().tableName(), QStringLiteral("CODIGO"));
    Lookup formas(t_.Formas.connection(), t_.Formas.decl().tableName(), QStringLiteral("CODIGO"));
    Lookup clientes(t_.Clientes.connection(), t_.Clientes.decl().tableName(), QStringLiteral("CODIGO"));

    // Already posted: only when the code is a number, as posting needs it.
    std::optional<QString> vendedor;
    try {
        vendedor = repcode::asNumberText(representante);
    } catch (const ConversionError&) {
    }
    QHash<QString, PostingJournal::Entry> posted;
    if (vendedor) posted = PostingJournal(t_.PedidosSist.connection()).postedOf(*vendedor);

    QVector<Problema> problemas;
    const int count = pedidos.recordCount();
    for (int row = 0; row < count; ++row) {
        const QString numero = pedidos.valueAt(row, QStringLiteral("NUMERO")).toString();
        auto add = [&](Problema::Tipo tipo, const QString& texto) {
            problemas.append({row, numero, tipo, texto});
        };

        if (vendedor) {
            const PostingJournal::Key key =
                postingKey(*vendedor, numero, pedidos.valueAt(row, QStringLiteral("DATA")),
                           pedidos.valueAt(row, QStringLiteral("CLIENTE")).toString());
            const auto it = posted.constFind(PostingJournal::keyText(key));
            if (it != posted.cend()) {
                add(Problema::Tipo::JaAtualizado, alreadyPostedText(numero, it.value()));
                continue;  // it will not be posted: nothing else about it matters
            }
        }

        const QVector<StagedItem> own =
            items.value(orderKey(numero, pedidos.valueAt(row, QStringLiteral("SEQ")).toDouble()));
        double sum = 0;
        int known = 0;
        for (int i = 0; i < own.size(); ++i) {
            sum += own[i].total;
            if (produtos.knows(own[i].produto))
                ++known;
            else
                add(Problema::Tipo::ProdutoDesconhecido,
                    QStringLiteral("Pedido %1: produto %2 não cadastrado; o item %3 não será atualizado")
                        .arg(numero, own[i].produto.trimmed().isEmpty() ? QStringLiteral("em branco")
                                                                        : own[i].produto.trimmed())
                        .arg(i + 1));
        }
        if (known == 0)
            add(Problema::Tipo::NenhumItem,
                own.isEmpty() ? QStringLiteral("Pedido %1: sem itens").arg(numero)
                              : QStringLiteral("Pedido %1: nenhum item será atualizado").arg(numero));

        const QString forma = pedidos.valueAt(row, QStringLiteral("FORMAPAGO")).toString();
        if (!formas.knows(forma))
            add(Problema::Tipo::FormaDesconhecida,
                QStringLiteral("Pedido %1: forma de pagamento %2 não cadastrada")
                    .arg(numero, forma.trimmed().isEmpty() ? QStringLiteral("em branco") : forma));

        const QString cliente = pedidos.valueAt(row, QStringLiteral("CLIENTE")).toString();
        if (!clientes.knows(cliente))
            add(Problema::Tipo::ClienteDesconhecido,
                QStringLiteral("Pedido %1: cliente %2 não cadastrado")
                    .arg(numero, cliente.trimmed().isEmpty() ? QStringLiteral("em branco") : cliente));

        const double total = pedidos.valueAt(row, QStringLiteral("VLTOTAL")).toDouble();
        // Sums of cents carry binary noise: a cent and a hair is still a cent.
        if (std::fabs(total - sum) > 0.01 + 1e-9)
            add(Problema::Tipo::TotalDiferente,
                QStringLiteral("Pedido %1: total %2 difere da soma dos itens %3")
                    .arg(numero, Regional::formatFloat(total, QStringLiteral("###,##0.00")),
                         Regional::formatFloat(sum, QStringLiteral("###,##0.00"))));
    }
    return problemas;
}

}  // namespace rp
