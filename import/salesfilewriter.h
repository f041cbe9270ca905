#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace rp {

// Writes sales-file lines as the handheld devices do: the three-letter record
// type, then the body with every field at its fixed position (body position 1
// is line position 4), text left-aligned and cut to its width, numbers
// right-aligned with a decimal comma and no thousands separators, dates
// dd/mm/yyyy. Positions and widths come from RecordLayout, the tables the
// reader takes the fields by, so what we write is what the import reads.
// Used to build the demo installation's sample files and the benchmark's
// generated ones.
class SalesFileWriter {
public:
    struct Pedido {
        QString numero;
        QDate data;
        QString hora;  // "HH:MM"
        QString cliente;
        QString nomeCliente;
        QString formaPago;
        double vlTotal = 0;
        QString tipoPagto;
        QString cifFob;  // one character
        int ordem = 0;
        QString empresa;
        // The stretch between VLTOTAL and TIPOPAGTO (body positions 135 to 214),
        // which the reader skips: blank unless set.
        // The benchmark files fill them as a device may, so the reader's skip is exercised.
        QString naoLido;
    };
    struct Item {
        QString numero;
        int transmissao = 0;
        QString produto;
        QString descricao;
        double quantidade = 0;
        double vlUnitario = 0;
        double percDesc = 0;
        double vlDesc = 0;
        double vlBruto = 0;
        double vlTotal = 0;
        QString tabelaPreco;  // two characters
    };
    struct Observacao {
        QString numero;
        QStringList linhas;  // up to six remark lines
        // The line ends after the last remark given instead of carrying all six;
        // the reader takes the missing ones as empty.
        bool curta = false;
    };
    struct Cliente {
        QString codigo;
        QString nome;
        QString fantasia;
        QString endereco;
        QString bairro;
        QString cidade;
        QString cep;
        QString fone;
        QString fax;
        QString celular;
        QString email;
        QString documento;  // CNPJ for a company, CPF for a person
        QString inscricao;  // state registration or identity document
        QString contato;
        QString obs;
        QString uf;
        bool juridica = false;  // "J" at body position 449
    };

    void add(const Pedido& p);
    void add(const Item& i);
    void add(const Observacao& o);
    void add(const Cliente& c);

    const QStringList& lines() const { return lines_; }
    // Windows-1252 (strict), CR LF after every line. Throws rp::Error for a
    // character the code page cannot hold.
    QByteArray bytes() const;

    static QString pedLine(const Pedido& p);
    static QString iteLine(const Item& i);
    static QString obsLine(const Observacao& o);
    static QString cliLine(const Cliente& c);

    // A number in a field of width characters: right-aligned, decimal comma.
    // Throws rp::Error when it does not fit.
    static QString number(double value, int decimals, int width);

private:
    QStringList lines_;
};

}  // namespace rp
