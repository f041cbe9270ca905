// The fixed-width writer behind the demo's sales files.
#include <gtest/gtest.h>

#include "data/base/errors.h"
#include "import/salesfilewriter.h"

namespace {

using W = rp::SalesFileWriter;

// A field as the reader takes it: body position (from 1) and length; the body starts at line position 4.
QString field(const QString& line, int bodyPosition, int length) {
    // Body position 1 is index 3, right after the three-letter record tag, so position 7 reads
    // from index 9. QString::mid returns a shorter string when the line ends early, so a truncated
    // line fails the comparison instead of reading out of range.
    return line.mid(3 + bodyPosition - 1, length);
}

TEST(SalesFileWriterTest, HeaderFieldsStandAtTheirPositions) {
    W::Pedido p;
    p.numero = QStringLiteral("000501");
    p.data = QDate(2026, 3, 7);
    p.hora = QStringLiteral("08:12");
    p.cliente = QStringLiteral("000031");
    p.nomeCliente = QStringLiteral("Mercadinho Nossa Senhora Aparecida Ltda - Matriz Sul");  // 52: cut to 50
    p.formaPago = QStringLiteral("000004");
    p.vlTotal = 12345.5;
    p.tipoPagto = QStringLiteral("Boleto Bancário");
    p.cifFob = QStringLiteral("F");
    p.ordem = 12;
    p.empresa = QStringLiteral("Distribuidora São Luís");
    const QString line = W::pedLine(p);
    // The last field starts at body position 261 and takes 40, so the body ends at 300, and the
    // tag adds 3.
    EXPECT_EQ(line.size(), 303);
    EXPECT_EQ(line.left(3), QStringLiteral("PED"));
    // The rows run without a gap from 1 to 134 and from 215 to 300. A field that changes width
    // therefore shifts the ones after it and shows up as several failures, each naming its
    // position.
    const struct {
        int position, length;
        QString expected;
    } cases[] = {
        {1, 6, QStringLiteral("000501")},
        {7, 10, QStringLiteral("07/03/2026")},
        {17, 5, QStringLiteral("08:12")},
        {22, 6, QStringLiteral("000031")},
        {28, 50, QStringLiteral("Mercadinho Nossa Senhora Aparecida Ltda - Matriz S")},
        {78, 6, QStringLiteral("000004")},
        {84, 41, QString(41, QLatin1Char(' '))},
        {125, 10, QStringLiteral("  12345,50")},
        {215, 40, QStringLiteral("Boleto Bancário").leftJustified(40)},
        {255, 1, QStringLiteral("F")},
        {256, 5, QStringLiteral("   12")},
        {261, 40, QStringLiteral("Distribuidora São Luís").leftJustified(40)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field(line, c.position, c.length), c.expected) << "position " << c.position;

    // The stretch the reader skips is blank unless the caller fills it.
    EXPECT_EQ(field(line, 135, 80), QString(80, QLatin1Char(' ')));
    p.naoLido = QString(80, QLatin1Char('0'));
    const QString filled = W::pedLine(p);
    EXPECT_EQ(field(filled, 135, 80), QString(80, QLatin1Char('0')));
    // Index 217 is body position 215, the first after the filled stretch (135 + 80). Filling it
    // must not move or change what follows.
    EXPECT_EQ(filled.mid(3 + 214), line.mid(3 + 214));
}

TEST(SalesFileWriterTest, ItemRemarksAndClientLines) {
    W::Item i;
    i.numero = QStringLiteral("000501");
    i.transmissao = 3;
    i.produto = QStringLiteral("1005");
    i.descricao = QStringLiteral("Óleo de Soja Liza 900 ml");
    i.quantidade = 2.5;
    i.vlUnitario = 7.49;
    i.percDesc = 5;
    i.vlDesc = 0.94;
    i.vlBruto = 18.73;
    i.vlTotal = 17.79;
    i.tabelaPreco = QStringLiteral("02");
    const QString ite = W::iteLine(i);
    EXPECT_EQ(ite.size(), 167);
    EXPECT_EQ(field(ite, 7, 6), QStringLiteral("     3"));
    EXPECT_EQ(field(ite, 13, 20), QStringLiteral("1005").leftJustified(20));
    // Decimals differ by field: three for the quantity, two for money, one for the percentage.
    EXPECT_EQ(field(ite, 83, 10), QStringLiteral("     2,500"));
    EXPECT_EQ(field(ite, 93, 10), QStringLiteral("      7,49"));
    EXPECT_EQ(field(ite, 103, 10), QStringLiteral("       5,0"));
    EXPECT_EQ(field(ite, 133, 10), QStringLiteral("     17,79"));
    EXPECT_EQ(field(ite, 163, 2), QStringLiteral("02"));

    const QString obs =
        W::obsLine({QStringLiteral("000501"), {QStringLiteral("um"), QString(), QStringLiteral("três")}});
    // 3 for the tag, 6 for the order number and six slots of 40: the slots without a remark are
    // still written as blanks.
    EXPECT_EQ(obs.size(), 249);
    EXPECT_EQ(field(obs, 7, 40).trimmed(), QStringLiteral("um"));
    // An empty remark keeps its slot, so the third one stays at 87 instead of moving up to 47.
    EXPECT_EQ(field(obs, 47, 40).trimmed(), QString());
    EXPECT_EQ(field(obs, 87, 40).trimmed(), QStringLiteral("três"));
    const QString curta =
        W::obsLine({QStringLiteral("000501"), {QStringLiteral("um"), QStringLiteral("dois")}, true});
    // With the flag set, the line stops after the remarks given, here two, but each is still
    // padded to its full 40.
    EXPECT_EQ(curta.size(), 3 + 6 + 2 * 40);
    EXPECT_EQ(field(curta, 47, 40), QStringLiteral("dois").leftJustified(40));

    W::Cliente c;
    c.codigo = QStringLiteral("000032");
    c.documento = QStringLiteral("321.654.987-00");
    c.uf = QStringLiteral("SP");
    const QString person = W::cliLine(c);
    EXPECT_EQ(person.size(), 452);
    EXPECT_EQ(field(person, 327, 20).trimmed(), QStringLiteral("321.654.987-00"));
    EXPECT_EQ(field(person, 447, 2), QStringLiteral("SP"));
    EXPECT_NE(field(person, 449, 1), QStringLiteral("J"));
    c.juridica = true;
    EXPECT_EQ(field(W::cliLine(c), 449, 1), QStringLiteral("J"));
}

TEST(SalesFileWriterTest, NumbersAreRightAlignedWithADecimalCommaAndNoGrouping) {
    // The result fills the width of 10 exactly, with the third decimal dropped.
    EXPECT_EQ(W::number(1234567.891, 2, 10), QStringLiteral("1234567,89"));
    EXPECT_EQ(W::number(0, 2, 6), QStringLiteral("  0,00"));
    EXPECT_EQ(W::number(-3.5, 1, 5), QStringLiteral(" -3,5"));
    // 12345678,90 needs 11 characters. The writer must throw, because a cut number would read back
    // as a different amount.
    EXPECT_THROW(W::number(12345678.9, 2, 10), rp::Error);
}

TEST(SalesFileWriterTest, FilesAreWindows1252WithCrLf) {
    W w;
    W::Observacao o{QStringLiteral("000001"), {QStringLiteral("ação – 5 €")}};
    w.add(o);
    const QByteArray bytes = w.bytes();
    // The dash and the euro sign tell Windows-1252 from Latin-1, which has no such characters; the
    // accented letters have the same bytes in both.
    EXPECT_TRUE(bytes.startsWith("OBS000001a\xe7\xe3o \x96 5 \x80"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // One byte per character keeps the 249 columns; UTF-8 would make the line longer.
    EXPECT_EQ(bytes.size(), 249 + 2);
    // A character the code page lacks would not read back as written.
    w.add(W::Observacao{QStringLiteral("000002"), {QStringLiteral("Ω")}});
    // The add stands outside the check, so the error has to come from bytes(), and one bad record
    // refuses the whole output, including the valid first line.
    EXPECT_THROW(w.bytes(), rp::Error);
}

}  // namespace
