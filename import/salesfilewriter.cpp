/*
 * Turns order, item, remark and client structs into fixed-width text lines and gathers them for
 * encoding as one byte array. A static line builder picks its RecordLayout table, sizes a blank
 * Body from it, fills the fields by column name or position, and puts the record type in front.
 * The add overloads append the built lines to lines_ in call order, and bytes() encodes them in
 * that order. Text too long for its field is cut, while a number too wide for its field throws.
 */
#include "import/salesfilewriter.h"

#include <algorithm>

#include "data/base/errors.h"
#include "import/recordlayout.h"
#include "import/windows1252.h"

namespace rp {

namespace {

// Inclusive, in body positions from 1: a field at position 10 with length 5 ends at 14.
int lastPosition(const LayoutField& f) {
    return f.position + f.length - 1;
}

// The field of column in a layout table. Every column named here is in its
// table; a missing one is a mistake in this file, found by the first line written.
const LayoutField& field(const QVector<LayoutField>& layout, const QString& column) {
    const auto it = std::find_if(layout.cbegin(), layout.cend(),
                                 [&column](const LayoutField& f) { return f.column == column; });
    if (it == layout.cend())
        throw Error(QStringLiteral("A coluna %1 não está no leiaute do arquivo de vendas").arg(column));
    return *it;
}

// The body length of a record whose last field is the furthest one of its table.
int bodyLength(const QVector<LayoutField>& layout) {
    // Starting from the key's end leaves room for the key even when no field is passed, as for a
    // short remark record without remarks.
    int last = RecordLayout::kKeyPosition + RecordLayout::kKeyLength - 1;
    for (const LayoutField& f : layout) last = std::max(last, lastPosition(f));
    return last;
}

// One record body being filled in: positions are body positions, from 1.
class Body {
public:
    // The body starts at its full length in blanks, so a field left unset or only partly filled
    // reads as spaces.
    Body(const QVector<LayoutField>& layout, int length) : layout_(layout), text_(length, QLatin1Char(' ')) {}

    void key(const QString& value) { text(RecordLayout::kKeyPosition, RecordLayout::kKeyLength, value); }
    void text(const QString& column, const QString& value) {
        const LayoutField& f = field(layout_, column);
        text(f.position, f.length, value);
    }
    void number(const QString& column, double value, int decimals) {
        const LayoutField& f = field(layout_, column);
        raw(f.position, SalesFileWriter::number(value, decimals, f.length));
    }
    // Replaces exactly as many characters as it writes, so the body keeps its length and later
    // fields stay in place. A shorter value leaves the blanks after it.
    void text(int position, int length, const QString& value) {
        const QString cut = value.left(length);
        text_.replace(position - 1, cut.size(), cut);
    }

    QString line(const QString& type) const { return type + text_; }

private:
    // Does not cut: number() has already padded the value to the exact field width.
    void raw(int position, const QString& value) { text_.replace(position - 1, value.size(), value); }

    // Held by reference, so the table must outlive the Body.
    const QVector<LayoutField>& layout_;
    QString text_;
};

}  // namespace

// Rounding comes before the width check: 9.999 with two decimals becomes "10,00", which needs five
// positions and throws in a field of four. 1234.5 with two decimals in ten positions gives three
// blanks and "1234,50".
QString SalesFileWriter::number(double value, int decimals, int width) {
    const QString digits = QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
    if (digits.size() > width)
        throw Error(QStringLiteral("O número %1 não cabe em %2 posições").arg(digits).arg(width));
    return digits.rightJustified(width, QLatin1Char(' '));
}

QString SalesFileWriter::pedLine(const Pedido& p) {
    const QVector<LayoutField>& layout = RecordLayout::pedido();
    Body b(layout, bodyLength(layout));
    b.text(QStringLiteral("NUMERO"), p.numero);
    // An invalid date gives empty text, which leaves the field blank.
    b.text(QStringLiteral("DATA"), p.data.toString(QStringLiteral("dd/MM/yyyy")));
    b.text(QStringLiteral("HORA"), p.hora);
    b.text(QStringLiteral("CLIENTE"), p.cliente);
    b.text(QStringLiteral("NOMECLIENTE"), p.nomeCliente);
    b.text(QStringLiteral("FORMAPAGO"), p.formaPago);
    b.number(QStringLiteral("VLTOTAL"), p.vlTotal, 2);
    // The gap has no column of its own, so its bounds come from its neighbours: it starts at 135
    // and TIPOPAGTO at 215, giving 80 characters.
    const int naoLido = lastPosition(field(layout, QStringLiteral("VLTOTAL"))) + 1;
    b.text(naoLido, field(layout, QStringLiteral("TIPOPAGTO")).position - naoLido, p.naoLido);
    b.text(QStringLiteral("TIPOPAGTO"), p.tipoPagto);
    b.text(QStringLiteral("CIFFOB"), p.cifFob);
    b.number(QStringLiteral("ORDEM"), p.ordem, 0);
    b.text(QStringLiteral("EMPRESA"), p.empresa);
    return b.line(RecordLayout::kPedido);
}

QString SalesFileWriter::iteLine(const Item& i) {
    const QVector<LayoutField>& layout = RecordLayout::item();
    Body b(layout, bodyLength(layout));
    b.text(QStringLiteral("NUMERO"), i.numero);
    b.number(QStringLiteral("TRANSMISSAO"), i.transmissao, 0);
    b.text(QStringLiteral("PRODUTO"), i.produto);
    b.text(QStringLiteral("DESCRICAO"), i.descricao);
    b.number(QStringLiteral("QUANTIDADE"), i.quantidade, 3);
    b.number(QStringLiteral("VL_UNITARIO"), i.vlUnitario, 2);
    b.number(QStringLiteral("PERC_DESC"), i.percDesc, 1);
    b.number(QStringLiteral("VL_DESC"), i.vlDesc, 2);
    b.number(QStringLiteral("VL_BRUTO"), i.vlBruto, 2);
    b.number(QStringLiteral("VL_TOTAL"), i.vlTotal, 2);
    // The price-table code; the reader takes PRECO from the same characters.
    b.text(QStringLiteral("ESTOQUE"), i.tabelaPreco);
    return b.line(RecordLayout::kItem);
}

QString SalesFileWriter::obsLine(const Observacao& o) {
    const QVector<LayoutField>& layout = RecordLayout::observacao();
    // With curta and two remarks, the body ends at the second remark's last position. Otherwise it
    // spans all the remark fields, and remarks beyond the table are dropped in both cases.
    const int linhas = o.curta ? std::min<int>(layout.size(), o.linhas.size()) : layout.size();
    Body b(layout, bodyLength(layout.first(linhas)));
    b.key(o.numero);
    for (int n = 0; n < linhas && n < o.linhas.size(); ++n) b.text(layout[n].column, o.linhas[n]);
    return b.line(RecordLayout::kObservacao);
}

QString SalesFileWriter::cliLine(const Cliente& c) {
    const QVector<LayoutField>& layout = RecordLayout::cliente();
    // The J/F flag is written by position, not through the table, so the body must reach at least
    // that far.
    Body b(layout, std::max(bodyLength(layout), int(RecordLayout::kPessoaPosition)));
    b.key(c.codigo);
    b.text(QStringLiteral("NOME"), c.nome);
    b.text(QStringLiteral("FANTASIA"), c.fantasia);
    b.text(QStringLiteral("ENDERECO"), c.endereco);
    b.text(QStringLiteral("BAIRRO"), c.bairro);
    b.text(QStringLiteral("CIDADE"), c.cidade);
    b.text(QStringLiteral("CEP"), c.cep);
    b.text(QStringLiteral("FONE"), c.fone);
    b.text(QStringLiteral("FAX"), c.fax);
    b.text(QStringLiteral("CELULAR"), c.celular);
    b.text(QStringLiteral("EMAIL"), c.email);
    b.text(QStringLiteral("CGC"), c.documento);  // CPF for a person: same characters
    b.text(QStringLiteral("INSCRICAO"), c.inscricao);
    b.text(QStringLiteral("CONTATO"), c.contato);
    b.text(QStringLiteral("OBS_GERAL"), c.obs);
    b.text(QStringLiteral("UF"), c.uf);
    b.text(RecordLayout::kPessoaPosition, 1, c.juridica ? QStringLiteral("J") : QStringLiteral("F"));
    return b.line(RecordLayout::kCliente);
}

// The line is built before it is appended, so a number that does not fit throws and leaves lines_
// unchanged; the other overloads work the same way.
void SalesFileWriter::add(const Pedido& p) {
    lines_ << pedLine(p);
}
void SalesFileWriter::add(const Item& i) {
    lines_ << iteLine(i);
}
void SalesFileWriter::add(const Observacao& o) {
    lines_ << obsLine(o);
}
void SalesFileWriter::add(const Cliente& c) {
    lines_ << cliLine(c);
}

// Strict encoding yields one byte per UTF-16 unit or throws, so character positions are also byte
// positions in the file. Nothing is returned if one line fails.
QByteArray SalesFileWriter::bytes() const {
    QByteArray out;
    for (const QString& line : lines_) out += Windows1252::encode(line, Windows1252::Mode::Strict) + "\r\n";
    return out;
}

}  // namespace rp
