/*
 * Turns orders, items, notes and customers into fixed-width text records and joins them into the
 * bytes of a sales file. Each add() formats its record at once and appends it to lines_, so the
 * file keeps the order of the calls. bytes() encodes the collected lines as Windows-1252 without
 * changing them. A number too wide for its field therefore fails in add(), but a character that
 * cannot be encoded fails only in bytes().
 */
#include "app/salesfilewriter.h"

#include <algorithm>

#include "data/errors.h"

namespace rp {

namespace {

// One record body being filled in: positions are body positions, from 1.
class Body {
public:
    explicit Body(int length) : text_(length, QLatin1Char(' ')) {}

    // Longer values are cut and shorter ones leave the spaces already there. As many characters
    // are replaced as are inserted, so later fields do not shift.
    void text(int position, int length, const QString& value) {
        const QString cut = value.left(length);
        text_.replace(position - 1, cut.size(), cut);
    }
    // Does not cut: the value must already have its field's exact width, as number() returns it.
    void raw(int position, const QString& value) { text_.replace(position - 1, value.size(), value); }

    QString line(const char* type) const { return QString::fromLatin1(type) + text_; }

private:
    QString text_;
};

}  // namespace

// Right-aligned with a decimal comma: 1234.5 with 2 decimals and width 10 gives "1234,50" after
// three spaces. A number too wide throws, since cutting digits would change the amount.
QString SalesFileWriter::number(double value, int decimals, int width) {
    const QString digits = QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
    if (digits.size() > width)
        throw Error(QStringLiteral("O número %1 não cabe em %2 posições").arg(digits).arg(width));
    return digits.rightJustified(width, QLatin1Char(' '));
}

// Positions 84 to 124 are never filled and stay blank. The last field ends at 261 + 40 - 1 = 300,
// the body length.
QString SalesFileWriter::pedLine(const Pedido& p) {
    Body b(300);
    b.text(1, 6, p.numero);
    b.text(7, 10, p.data.toString(QStringLiteral("dd/MM/yyyy")));
    b.text(17, 5, p.hora);
    b.text(22, 6, p.cliente);
    b.text(28, 50, p.nomeCliente);
    b.text(78, 6, p.formaPago);
    b.raw(125, number(p.vlTotal, 2, 10));
    b.text(135, 80, p.naoLido);
    b.text(215, 40, p.tipoPagto);
    b.text(255, 1, p.cifFob);
    b.raw(256, number(p.ordem, 0, 5));
    b.text(261, 40, p.empresa);
    return b.line("PED");
}

// Positions 143 to 162 stay blank between the total and the price table.
QString SalesFileWriter::iteLine(const Item& i) {
    Body b(164);
    b.text(1, 6, i.numero);
    b.raw(7, number(i.transmissao, 0, 6));
    b.text(13, 20, i.produto);
    b.text(33, 50, i.descricao);
    b.raw(83, number(i.quantidade, 3, 10));
    b.raw(93, number(i.vlUnitario, 2, 10));
    b.raw(103, number(i.percDesc, 1, 10));
    b.raw(113, number(i.vlDesc, 2, 10));
    b.raw(123, number(i.vlBruto, 2, 10));
    b.raw(133, number(i.vlTotal, 2, 10));
    b.text(163, 2, i.tabelaPreco);
    return b.line("ITE");
}

// A short record is only as long as its notes: two lines give a body of 6 + 40 * 2 = 86, the
// second starting at position 47. Otherwise the body is 246 with missing lines blank. Lines after
// the sixth are dropped in both cases.
QString SalesFileWriter::obsLine(const Observacao& o) {
    const int linhas = o.curta ? std::min<int>(6, o.linhas.size()) : 6;
    Body b(6 + 40 * linhas);
    b.text(1, 6, o.numero);
    for (int n = 0; n < linhas && n < o.linhas.size(); ++n) b.text(7 + 40 * n, 40, o.linhas[n]);
    return b.line("OBS");
}

QString SalesFileWriter::cliLine(const Cliente& c) {
    Body b(449);
    b.text(1, 6, c.codigo);
    b.text(7, 50, c.nome);
    b.text(57, 40, c.fantasia);
    b.text(97, 50, c.endereco);
    b.text(147, 30, c.bairro);
    b.text(177, 40, c.cidade);
    b.text(217, 10, c.cep);
    b.text(227, 20, c.fone);
    b.text(247, 20, c.fax);
    b.text(267, 20, c.celular);
    b.text(287, 40, c.email);
    b.text(327, 20, c.documento);
    b.text(347, 20, c.inscricao);
    b.text(367, 40, c.contato);
    b.text(407, 40, c.obs);
    b.text(447, 2, c.uf);
    b.text(449, 1, c.juridica ? QStringLiteral("J") : QStringLiteral("F"));
    return b.line("CLI");
}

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

// Every line ends in CR LF, the last one too; with no records the result is empty.
QByteArray SalesFileWriter::bytes() const {
    QByteArray out;
    for (const QString& line : lines_) out += toWindows1252(line) + "\r\n";
    return out;
}

QByteArray SalesFileWriter::toWindows1252(const QString& text) {
    // 0x80..0x9F hold these characters in Windows-1252 (the unassigned five stay 0).
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        // A character's index in the table gives its byte: 0x20AC is at index 0 and becomes 0x80.
        // Code points 0x80 to 0x9F are not in the table and throw, as does either half of a
        // surrogate pair.
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (high[i] != 0 && high[i] == u) found = i;
        if (found < 0)
            throw Error(
                QStringLiteral("O caractere '%1' não existe na página de código Windows-1252").arg(ch));
        out += static_cast<char>(0x80 + found);
    }
    return out;
}

}  // namespace rp
