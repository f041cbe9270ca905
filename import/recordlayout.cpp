/*
 * Describes the fixed-width records of a sales file as tables of column name, 1-based start
 * position and length, and cuts single fields out of a record's text. The tables and the cutting
 * function share one convention, so a position in a table can be passed to the cutter unchanged.
 * Each table is built on its first call and handed out by reference for the rest of the program.
 */
#include "import/recordlayout.h"

namespace rp {

// Positions must stay in step with the lengths: CLIENTE starts at 22 and takes 6, so NOMECLIENTE
// starts at 28. Widening one field means shifting all that follow.
const QVector<LayoutField>& RecordLayout::pedido() {
    static const QVector<LayoutField> fields = {
        {QStringLiteral("NUMERO"), 1, 6, {}},
        {QStringLiteral("DATA"), 7, 10, {}},
        {QStringLiteral("HORA"), 17, 5, {}},
        {QStringLiteral("CLIENTE"), 22, 6, {}},
        {QStringLiteral("NOMECLIENTE"), 28, 50, {}},
        {QStringLiteral("FORMAPAGO"), 78, 6, {}},
        // 84-124: not read
        {QStringLiteral("VLTOTAL"), 125, 10, {}},
        // 135-214: not read
        {QStringLiteral("TIPOPAGTO"), 215, 40, {}},
        {QStringLiteral("CIFFOB"), 255, 1, {}},
        {QStringLiteral("ORDEM"), 256, 5, {}},
        {QStringLiteral("EMPRESA"), 261, 40, {}},
    };
    return fields;
}

const QVector<LayoutField>& RecordLayout::item() {
    static const QVector<LayoutField> fields = {
        {QStringLiteral("NUMERO"), 1, 6, {}},
        {QStringLiteral("TRANSMISSAO"), 7, 6, {}},
        {QStringLiteral("PRODUTO"), 13, 20, {}},
        {QStringLiteral("DESCRICAO"), 33, 50, {}},
        {QStringLiteral("QUANTIDADE"), 83, 10, {}},
        {QStringLiteral("VL_UNITARIO"), 93, 10, {}},
        {QStringLiteral("PERC_DESC"), 103, 10, {}},
        {QStringLiteral("VL_DESC"), 113, 10, {}},
        {QStringLiteral("VL_BRUTO"), 123, 10, {}},
        {QStringLiteral("VL_TOTAL"), 133, 10, {}},
        // 143-162: not read
        {QStringLiteral("ESTOQUE"), 163, 2, {}},
        // The device sends nothing of its own for PRECO; it gets the first
        // character of the price-table code, as it always has. Nothing reads it.
        {QStringLiteral("PRECO"), 163, 2, {}},
    };
    return fields;
}

// Six 40-character pieces without gaps, covering positions 7 to 246; the first six positions are
// left out of the table.
const QVector<LayoutField>& RecordLayout::observacao() {
    static const QVector<LayoutField> fields = {
        {QStringLiteral("OBS1"), 7, 40, {}},   {QStringLiteral("OBS2"), 47, 40, {}},
        {QStringLiteral("OBS3"), 87, 40, {}},  {QStringLiteral("OBS4"), 127, 40, {}},
        {QStringLiteral("OBS5"), 167, 40, {}}, {QStringLiteral("OBS6"), 207, 40, {}},
    };
    return fields;
}

// CGC and INSCRICAO carry a second name, CPF and CI; the other fields leave it empty.
const QVector<LayoutField>& RecordLayout::cliente() {
    static const QVector<LayoutField> fields = {
        {QStringLiteral("NOME"), 7, 50, {}},
        {QStringLiteral("FANTASIA"), 57, 40, {}},
        {QStringLiteral("ENDERECO"), 97, 50, {}},
        {QStringLiteral("BAIRRO"), 147, 30, {}},
        {QStringLiteral("CIDADE"), 177, 40, {}},
        {QStringLiteral("CEP"), 217, 10, {}},
        {QStringLiteral("FONE"), 227, 20, {}},
        {QStringLiteral("FAX"), 247, 20, {}},
        {QStringLiteral("CELULAR"), 267, 20, {}},
        {QStringLiteral("EMAIL"), 287, 40, {}},
        {QStringLiteral("CGC"), 327, 20, QStringLiteral("CPF")},
        {QStringLiteral("INSCRICAO"), 347, 20, QStringLiteral("CI")},
        {QStringLiteral("CONTATO"), 367, 40, {}},
        {QStringLiteral("OBS_GERAL"), 407, 40, {}},
        {QStringLiteral("UF"), 447, 2, {}},
    };
    return fields;
}

// Counts QString characters, not bytes, so the text must already be decoded. The position must be
// at least 1, and padding spaces are kept.
QString RecordLayout::take(const QString& body, int position, int length) {
    const qsizetype from = position - 1;
    // A record that ends before the field gives an empty, non-null string: with 260 characters,
    // position 261 becomes index 260 and stops here.
    if (from >= body.size()) return QLatin1String("");
    // A record ending inside the field gives just the part present: 280 characters yield 20 of the
    // 40 asked for at position 261.
    return body.mid(from, length);
}

// Only a capital J counts; a record too short to reach that position yields false.
bool RecordLayout::isCompany(const QString& clienteBody) {
    return take(clienteBody, kPessoaPosition, 1) == QLatin1String("J");
}

}  // namespace rp
