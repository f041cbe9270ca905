/*
 * Generates sales files whose content depends only on the options and the record's index, so equal
 * options give equal bytes. escrever shares orders and clients out among the files and, for each
 * order, builds the items first to learn their sum, then writes the order line, its items and
 * perhaps a note; the file's client records come last. The private builders each return one tagged
 * line, made of fields that must keep exact widths, because a reader finds them by position.
 * Orders and client records take their codes from the same helpers, which is how they refer to one
 * another.
 */
#pragma once

// Sales files of any size, as the handheld devices write them: Windows-1252,
// CR LF, fixed-width records with decimal commas and dd/mm/yyyy dates, names
// with accents and curly quotes. Shared by gerador_vendas and bench_import.

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "import/windows1252.h"

namespace bench {

class GeradorVendas {
public:
    struct Opcoes {
        QString vendedor = QStringLiteral("000123");
        int pedidos = 10000;
        int itensPorPedido = 10;
        int clientes = 1000;           // CLI records
        int arquivos = 1;              // the orders and clients are spread over this many files
        int clientesExistentes = 500;  // client codes the back office already has (C00000..)
        int formas = 5;                // payment forms the back office has (F00000..); one more is unknown
        int observacaoACada = 5;       // an OBS record for every n-th order (0: none)
    };

    // Six characters, the width the records reserve for the code: 7 becomes C00007. The padding is
    // a minimum, so indexes have to stay below 100000 or every field after the code would shift.
    static QString codigoCliente(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }
    static QString codigoForma(int i) { return QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0')); }
    static QString codigoProduto(int i) { return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')); }
    static constexpr int kProdutos = 1000;

    // Writes the files into pasta and returns their paths; *linhas gets the line count.
    static QStringList escrever(const QString& pasta, const Opcoes& o, qint64* linhas = nullptr) {
        QStringList paths;
        qint64 total = 0;
        for (int f = 0; f < o.arquivos; ++f) {
            const QString path = QDir(pasta).filePath(
                QStringLiteral("VENDAS%1_%2.txt").arg(o.vendedor).arg(f + 1, 3, 10, QLatin1Char('0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write " + path.toStdString());
            QByteArray buffer;
            auto put = [&](const QString& line) {
                buffer += rp::Windows1252::encode(line);
                buffer += "\r\n";
                ++total;
                // Lines gather in memory and go out each time the buffer passes 1 MiB, so memory
                // use does not grow with the size of the file.
                if (buffer.size() > (1 << 20)) {
                    file.write(buffer);
                    buffer.clear();
                }
            };
            // Each file takes a half-open range whose end is the next one's start, so no order is
            // lost or repeated: 10 orders over 3 files give 0-2, 3-5 and 6-9. The product is taken
            // in 64 bits because orders times files may exceed an int.
            const int primeiro = int(qint64(o.pedidos) * f / o.arquivos);
            const int ultimo = int(qint64(o.pedidos) * (f + 1) / o.arquivos);
            for (int p = primeiro; p < ultimo; ++p) {
                double soma = 0;
                // Items wait here because the order line, which carries their sum, has to precede
                // them.
                QStringList itens;
                for (int k = 0; k < o.itensPorPedido; ++k) {
                    // The item's own amount; it hides the outer total, the line count that put
                    // increments.
                    double total = 0;
                    itens << item(p, k, &total);
                    soma += total;
                }
                put(pedido(p, p - primeiro + 1, soma, o));
                for (const QString& i : itens) put(i);
                // With the default of 5, orders p = 0, 5, 10 and so on get a note. Testing for 0
                // first also avoids a division by zero.
                if (o.observacaoACada > 0 && p % o.observacaoACada == 0) put(observacao(p));
            }
            // Same split as for the orders, so the client ranges of the files also join without
            // gaps.
            const int c0 = int(qint64(o.clientes) * f / o.arquivos);
            const int c1 = int(qint64(o.clientes) * (f + 1) / o.arquivos);
            for (int c = c0; c < c1; ++c) put(cliente(c, o));
            // Writes what is left below the 1 MiB threshold; without it a small file would stay
            // empty.
            file.write(buffer);
            paths << path;
        }
        if (linhas) *linhas = total;
        return paths;
    }

private:
    // A field of exactly width characters: text left-aligned, cut to fit.
    static QString texto(const QString& s, int width) {
        // The final true cuts longer text. Without it a long name would push all later fields out
        // of position.
        return s.leftJustified(width, QLatin1Char(' '), true);
    }
    // Pads on the left but does not cut, so the value has to fit the width: 1234.5 with 2 decimals
    // and width 10 gives three spaces and 1234,50.
    static QString numero(double v, int decimals, int width) {
        return QString::number(v, 'f', decimals)
            .replace(QLatin1Char('.'), QLatin1Char(','))
            .rightJustified(width);
    }

    // The index picks one of eight names and is appended to keep them distinct: client 9 takes the
    // second name followed by 9. The curly quotes exist in Windows-1252 but not in Latin-1, so
    // they exercise that difference.
    static QString nomeCliente(int i) {
        static const QStringList nomes = {
            QStringLiteral("Mercearia São José"),      QStringLiteral("Padaria Conceição “Pão Quente”"),
            QStringLiteral("Açougue Boa Vista"),       QStringLiteral("Farmácia Três Irmãos"),
            QStringLiteral("Supermercado Ação & Cia"), QStringLiteral("Hortifrúti Cebolão"),
            QStringLiteral("Lanchonete Côco Verde"),   QStringLiteral("Distribuidora Irmãos Müller"),
        };
        return QStringLiteral("%1 %2").arg(nomes[i % nomes.size()]).arg(i);
    }
    static QString descricao(int produto) {
        static const QStringList nomes = {
            QStringLiteral("Açúcar cristal 5 kg"),  QStringLiteral("Café torrado e moído 500 g"),
            QStringLiteral("Feijão carioca 1 kg"),  QStringLiteral("Óleo de soja 900 ml"),
            QStringLiteral("Arroz agulhinha 5 kg"), QStringLiteral("Biscoito “Maria” 200 g"),
            QStringLiteral("Sabão em pó 1 kg"),     QStringLiteral("Macarrão espaguete 500 g"),
        };
        return QStringLiteral("%1 nº %2").arg(nomes[produto % nomes.size()]).arg(produto);
    }

    // The numbers beside the fields are positions counted from 1 after the three-letter tag. Each
    // equals the previous position plus that field's width, so changing a width moves all that
    // follow; the unread stretches are filled only to hold their place.
    static QString pedido(int p, int ordem, double total, const Opcoes& o) {
        // Runs over existing and further client codes alike: by default there are 1500, so order p
        // = 1500 is back at C00000.
        const int cliente = p % (o.clientesExistentes + o.clientes);
        const QDate data = QDate(2026, 1, 1).addDays(p % 365);
        QString body;
        body += QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));  // 1 NUMERO
        body += data.toString(QStringLiteral("dd/MM/yyyy"));               // 7 DATA
        body += QStringLiteral("%1:%2")
                    .arg(8 + p % 10, 2, 10, QLatin1Char('0'))
                    .arg(p % 60, 2, 10, QLatin1Char('0'));            // 17
        body += codigoCliente(cliente);                               // 22 CLIENTE
        body += texto(nomeCliente(cliente), 50);                      // 28 NOMECLIENTE
        // One more than the known forms: with 5, p % 6 also yields 5, and every sixth order
        // carries the unknown F00005.
        body += codigoForma(p % (o.formas + 1));                      // 78 FORMAPAGO
        body += QString(41, QLatin1Char(' '));                        // 84 not read
        body += numero(total, 2, 10);                                 // 125 VLTOTAL
        body += QString(80, QLatin1Char('0'));                        // 135 not read
        body += texto(QStringLiteral("Boleto 30/60/90 dias"), 40);    // 215 TIPOPAGTO
        body += (p % 2 ? QStringLiteral("F") : QStringLiteral("C"));  // 255 CIFFOB
        // The remainder keeps the number within its five characters; the 100000th order of a file
        // is written as 0.
        body += QString::number(ordem % 100000).rightJustified(5);    // 256 ORDEM
        body += texto(QStringLiteral("Empresa Matriz"), 40);          // 261 EMPRESA
        return QStringLiteral("PED") + body;
    }

    // Returns the line and hands back the net amount unrounded through total. The order's sum is
    // thus rounded once, when printed, and may differ by cents from the sum of the printed items.
    static QString item(int p, int k, double* total) {
        // For p = 3, k = 0: product 21, quantity 4, unit price 1.5 + 21 * 0.37 = 9.27, gross
        // 37.08. The 5 percent discount is 1.854, so the net is 35.226, printed as 35,23.
        const int produto = (p * 7 + k * 13) % kProdutos;
        const double quantidade = 1 + (p + k) % 12 + ((k % 4) * 0.25);
        const double unitario = 1.5 + produto % 97 * 0.37;
        const double bruto = quantidade * unitario;
        const double desconto = (k % 3 == 0) ? 5.0 : 0.0;
        const double vlDesc = bruto * desconto / 100;
        *total = bruto - vlDesc;
        QString body;
        body += QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));      // 1 NUMERO
        body += QString::number(1 + p % 9).rightJustified(6);                  // 7 TRANSMISSAO
        body += texto(codigoProduto(produto), 20);                             // 13 PRODUTO
        body += texto(descricao(produto), 50);                                 // 33 DESCRICAO
        body += numero(quantidade, 3, 10);                                     // 83 QUANTIDADE
        body += numero(unitario, 2, 10);                                       // 93 VL_UNITARIO
        body += numero(desconto, 1, 10);                                       // 103 PERC_DESC
        body += numero(vlDesc, 2, 10);                                         // 113 VL_DESC
        body += numero(bruto, 2, 10);                                          // 123 VL_BRUTO
        body += numero(*total, 2, 10);                                         // 133 VL_TOTAL
        body += QString(20, QLatin1Char(' '));                                 // 143 not read
        body += QStringLiteral("%1").arg(1 + k % 3, 2, 10, QLatin1Char('0'));  // 163 ESTOQUE
        return QStringLiteral("ITE") + body;
    }

    static QString observacao(int p) {
        QString body = QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));
        // Two texts of 40 characters side by side; the first must be padded in full for the second
        // to begin at position 47.
        body += texto(QStringLiteral("Entregar após às 14h – portão lateral"), 40);
        body += texto(QStringLiteral("Cobrar taxa de entrega: não"), 40);
        return QStringLiteral("OBS") + body;
    }

    static QString cliente(int c, const Opcoes& o) {
        // Every other record updates a client the back office knows; the rest are new.
        const int i = (c % 2 == 0 && o.clientesExistentes > 0) ? c / 2 % o.clientesExistentes
                                                               : o.clientesExistentes + c;
        // With the defaults, c = 0, 1, 2, 3 give C00000, C00501, C00001, C00503. Even records
        // repeat known codes once c / 2 reaches clientesExistentes, so c = 1000 is C00000 again.
        const QString codigo = codigoCliente(i);
        QString body = codigo;                                                                          // 1
        body += texto(nomeCliente(i), 50);                                                              // 7
        body += texto(QStringLiteral("Fantasia %1").arg(i), 40);                                        // 57
        body += texto(QStringLiteral("Rua Voluntários da Pátria, %1").arg(100 + i), 50);                // 97
        body += texto(QStringLiteral("Três Figueiras"), 30);                                            // 147
        body += texto(QStringLiteral("São Leopoldo"), 40);                                              // 177
        body += texto(QStringLiteral("93010-000"), 10);                                                 // 217
        body += texto(QStringLiteral("(51) 3333-%1").arg(i % 10000, 4, 10, QLatin1Char('0')), 20);      // 227
        // An empty field still occupies its 20 characters.
        body += texto(QString(), 20);                                                                   // 247
        body += texto(QStringLiteral("(51) 99999-0000"), 20);                                           // 267
        body += texto(QStringLiteral("contato%1@exemplo.com.br").arg(i), 40);                           // 287
        body += texto(QStringLiteral("12.345.678/0001-%1").arg(i % 100, 2, 10, QLatin1Char('0')), 20);  // 327
        body += texto(QStringLiteral("123/456789%1").arg(i % 10), 20);                                  // 347
        body += texto(QStringLiteral("Sr. João"), 40);                                                  // 367
        body += texto(QStringLiteral("Cliente cadastrado pelo vendedor"), 40);                          // 407
        body += QStringLiteral("RS");                                                                   // 447
        body += (c % 2 ? QStringLiteral("F") : QStringLiteral("J"));                                    // 449
        return QStringLiteral("CLI") + body;
    }
};

}  // namespace bench
