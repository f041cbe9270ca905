/*
 * Builds sales files whose content is computed from the order, item and client numbers alone, with
 * no clock or random source, so the same options give the same lines on each run. escrever drives
 * everything: for each file it takes a slice of the orders and a slice of the clients, has the
 * private functions build one line per record, and encodes and buffers the lines on their way to
 * disk. The functions are static and pass their data through arguments. The public code and
 * description functions are the ones the records are built with, so a caller can work out the
 * expected values.
 */
#pragma once

// Sales files of any size, as the handheld devices write them: Windows-1252,
// CR LF, fixed-width records with decimal commas and dd/mm/yyyy dates, names
// with accents and curly quotes. The lines come from rp::SalesFileWriter, which
// writes the record layouts the reader reads. Shared by the tests and the
// benchmarks (gerador_vendas, bench_import, bench_execucao).

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "import/salesfilewriter.h"
#include "import/windows1252.h"

namespace rp::test {

class GeradorVendas {
public:
    // The defaults give 113000 lines: 10000 orders, 100000 items, 2000 observations and 1000
    // clients. With more files than records some slices are empty, but their files are still
    // created.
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

    // Five digits is a minimum width: 42 gives C00042, while 100000 gives C100000, one character
    // longer.
    static QString codigoCliente(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }
    static QString codigoForma(int i) { return QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0')); }
    static QString codigoProduto(int i) { return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')); }
    static constexpr int kProdutos = 1000;

    // Writes the files into pasta and returns their paths; *linhas gets the line count.
    static QStringList escrever(const QString& pasta, const Opcoes& o, qint64* linhas = nullptr) {
        QStringList paths;
        qint64 total = 0;
        for (int f = 0; f < o.arquivos; ++f) {
            // The first file of seller 000123 is VENDAS000123_001.txt. The folder must already
            // exist, since opening a file does not create it.
            const QString path = QDir(pasta).filePath(
                QStringLiteral("VENDAS%1_%2.txt").arg(o.vendedor).arg(f + 1, 3, 10, QLatin1Char('0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write " + path.toStdString());
            QByteArray buffer;
            // Lines gather in memory and go to disk once they pass 1 MiB, which keeps memory use
            // small however large the file is. What is left at the end needs the write after the
            // client loop.
            auto put = [&](const QString& line) {
                buffer += rp::Windows1252::encode(line, rp::Windows1252::Mode::Strict);
                buffer += "\r\n";
                ++total;
                if (buffer.size() > (1 << 20)) {
                    file.write(buffer);
                    buffer.clear();
                }
            };
            // Each slice ends where the next begins, so no order is lost or repeated: 10 orders
            // over 3 files give 0-2, 3-5 and 6-9. The product is taken in 64 bits because orders
            // times files can exceed an int.
            const int primeiro = int(qint64(o.pedidos) * f / o.arquivos);
            const int ultimo = int(qint64(o.pedidos) * (f + 1) / o.arquivos);
            for (int p = primeiro; p < ultimo; ++p) {
                // The items are built before the order line, which comes first in the file but
                // carries their sum. The inner total is one item's value and hides the line count
                // of the same name.
                double soma = 0;
                QStringList itens;
                for (int k = 0; k < o.itensPorPedido; ++k) {
                    double total = 0;
                    itens << item(p, k, &total);
                    soma += total;
                }
                // The sequence number restarts at 1 in each file, while p, and so the order
                // number, runs on across files.
                put(pedido(p, p - primeiro + 1, soma, o));
                for (const QString& i : itens) put(i);
                if (o.observacaoACada > 0 && p % o.observacaoACada == 0) put(observacao(p));
            }
            const int c0 = int(qint64(o.clientes) * f / o.arquivos);
            const int c1 = int(qint64(o.clientes) * (f + 1) / o.arquivos);
            for (int c = c0; c < c1; ++c) put(cliente(c, o));
            file.write(buffer);
            paths << path;
        }
        // Set only after all files are written; an exception leaves the caller's value as it was.
        if (linhas) *linhas = total;
        return paths;
    }

private:
    static QString nomeCliente(int i) {
        static const QStringList nomes = {
            QStringLiteral("Mercearia São José"),      QStringLiteral("Padaria Conceição “Pão Quente”"),
            QStringLiteral("Açougue Boa Vista"),       QStringLiteral("Farmácia Três Irmãos"),
            QStringLiteral("Supermercado Ação & Cia"), QStringLiteral("Hortifrúti Cebolão"),
            QStringLiteral("Lanchonete Côco Verde"),   QStringLiteral("Distribuidora Irmãos Müller"),
        };
        return QStringLiteral("%1 %2").arg(nomes[i % nomes.size()]).arg(i);
    }

public:
    // The product's description, as the generated items carry it.
    static QString descricao(int produto) {
        static const QStringList nomes = {
            QStringLiteral("Açúcar cristal 5 kg"),  QStringLiteral("Café torrado e moído 500 g"),
            QStringLiteral("Feijão carioca 1 kg"),  QStringLiteral("Óleo de soja 900 ml"),
            QStringLiteral("Arroz agulhinha 5 kg"), QStringLiteral("Biscoito “Maria” 200 g"),
            QStringLiteral("Sabão em pó 1 kg"),     QStringLiteral("Macarrão espaguete 500 g"),
        };
        return QStringLiteral("%1 nº %2").arg(nomes[produto % nomes.size()]).arg(produto);
    }

private:
    static QString pedido(int p, int ordem, double total, const Opcoes& o) {
        // Orders go round existing and new client numbers alike, so with orders to write the two
        // counts must not both be zero.
        const int cliente = p % (o.clientesExistentes + o.clientes);
        rp::SalesFileWriter::Pedido r;
        // item and observacao build this number with the same formula, which ties their records to
        // the order; change all three together.
        r.numero = QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));
        r.data = QDate(2026, 1, 1).addDays(p % 365);
        r.hora = QStringLiteral("%1:%2")
                     .arg(8 + p % 10, 2, 10, QLatin1Char('0'))
                     .arg(p % 60, 2, 10, QLatin1Char('0'));
        r.cliente = codigoCliente(cliente);
        r.nomeCliente = nomeCliente(cliente);
        // With 5 forms, p % 6 reaches F00005, the unknown one, on every sixth order.
        r.formaPago = codigoForma(p % (o.formas + 1));
        r.vlTotal = total;
        r.naoLido = QString(80, QLatin1Char('0'));
        r.tipoPagto = QStringLiteral("Boleto 30/60/90 dias");
        r.cifFob = p % 2 ? QStringLiteral("F") : QStringLiteral("C");
        r.ordem = ordem % 100000;
        r.empresa = QStringLiteral("Empresa Matriz");
        return rp::SalesFileWriter::pedLine(r);
    }

    // For p = 3, k = 2: product 47, quantity 1 + 5 + 0.5 = 6.5, price 1.5 + 47 * 0.37 = 18.89,
    // gross 122.785. There is no discount, as only every third item, from k = 0, gets 5%. Nothing
    // is rounded here, so the order total adds up unrounded values.
    static QString item(int p, int k, double* total) {
        const int produto = (p * 7 + k * 13) % kProdutos;
        rp::SalesFileWriter::Item r;
        r.numero = QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));
        r.transmissao = 1 + p % 9;
        r.produto = codigoProduto(produto);
        r.descricao = descricao(produto);
        r.quantidade = 1 + (p + k) % 12 + ((k % 4) * 0.25);
        r.vlUnitario = 1.5 + produto % 97 * 0.37;
        r.vlBruto = r.quantidade * r.vlUnitario;
        r.percDesc = (k % 3 == 0) ? 5.0 : 0.0;
        r.vlDesc = r.vlBruto * r.percDesc / 100;
        r.vlTotal = r.vlBruto - r.vlDesc;
        r.tabelaPreco = QStringLiteral("%1").arg(1 + k % 3, 2, 10, QLatin1Char('0'));
        *total = r.vlTotal;
        return rp::SalesFileWriter::iteLine(r);
    }

    static QString observacao(int p) {
        rp::SalesFileWriter::Observacao r;
        r.numero = QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));
        // The en dash, like the curly quotes in the names, exists in Windows-1252 but not in
        // Latin-1, so these lines tell the two encodings apart.
        r.linhas = {QStringLiteral("Entregar após às 14h – portão lateral"),
                    QStringLiteral("Cobrar taxa de entrega: não")};
        r.curta = true;
        return rp::SalesFileWriter::obsLine(r);
    }

    // With 500 existing clients, c = 6 updates C00003 and c = 7 adds C00507. From c = 1000 the
    // even records start again at C00000, so a client can then appear twice. With no existing
    // clients the number is simply c.
    static QString cliente(int c, const Opcoes& o) {
        // Every other record updates a client the back office knows; the rest are new.
        const int i = (c % 2 == 0 && o.clientesExistentes > 0) ? c / 2 % o.clientesExistentes
                                                               : o.clientesExistentes + c;
        rp::SalesFileWriter::Cliente r;
        r.codigo = codigoCliente(i);
        r.nome = nomeCliente(i);
        r.fantasia = QStringLiteral("Fantasia %1").arg(i);
        r.endereco = QStringLiteral("Rua Voluntários da Pátria, %1").arg(100 + i);
        r.bairro = QStringLiteral("Três Figueiras");
        r.cidade = QStringLiteral("São Leopoldo");
        r.cep = QStringLiteral("93010-000");
        r.fone = QStringLiteral("(51) 3333-%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
        r.celular = QStringLiteral("(51) 99999-0000");
        r.email = QStringLiteral("contato%1@exemplo.com.br").arg(i);
        r.documento = QStringLiteral("12.345.678/0001-%1").arg(i % 100, 2, 10, QLatin1Char('0'));
        r.inscricao = QStringLiteral("123/456789%1").arg(i % 10);
        r.contato = QStringLiteral("Sr. João");
        r.obs = QStringLiteral("Cliente cadastrado pelo vendedor");
        r.uf = QStringLiteral("RS");
        r.juridica = c % 2 == 0;
        return rp::SalesFileWriter::cliLine(r);
    }
};

}  // namespace rp::test
