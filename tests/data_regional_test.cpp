/*
 * Checks number, date, rep code and progress text against tables of expected strings, mostly under
 * Brazilian settings and, where separators matter, under American ones too. The functions called
 * take no locale argument, so each locale-dependent test builds a LocaleGuard first and keeps it
 * in scope while it compares. Expected texts with accents or separators are read as UTF-8. Parsers
 * are checked for what they refuse as well as for what they accept.
 */
#include <gtest/gtest.h>

#include "data/base/errors.h"
#include "data/base/progresstext.h"
#include "data/base/regional.h"
#include "data/base/repcode.h"
#include "support/localeguard.h"

using namespace rp;
using rp::test::LocaleGuard;

namespace {
// The two locales swap the roles of comma and point, so code that ignored the locale in force
// would fail one row of a pair.
const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
const QLocale enUS(QLocale::English, QLocale::UnitedStates);
}  // namespace

TEST(Regional, DisplayFormats) {
    struct Case {
        QLocale locale;
        double value;
        const char* pattern;
        const char* expected;
    };
    // The commas in a pattern only ask for grouping, wherever they stand: "###,###0.00" still
    // gives 1.234,50. The zeros after the point fix the decimals, and the one before it keeps the
    // 0 of 0,50. 12.25 is exact in binary, so 12,3 shows that a tie rounds away from zero.
    const Case cases[] = {
        {ptBR, 1234.5, "###,###,##0.00", "1.234,50"},
        {enUS, 1234.5, "###,###,##0.00", "1,234.50"},
        {ptBR, 1234.5, "###,###0.00", "1.234,50"},
        {ptBR, 2, "###,##0.000", "2,000"},
        {ptBR, 12.25, "###,##0.0", "12,3"},
        {ptBR, 0.5, "###,##0.00", "0,50"},
        {ptBR, 1234567.891, "###,##0.00", "1.234.567,89"},
        {ptBR, -3.5, "###,##0.00", "-3,50"},
    };
    for (const Case& c : cases) {
        LocaleGuard g(c.locale);
        EXPECT_EQ(Regional::formatFloat(c.value, c.pattern), QString::fromUtf8(c.expected))
            << c.value << " " << c.pattern;
    }
}

TEST(Regional, PlainNumbersAndDates) {
    LocaleGuard g(ptBR);
    EXPECT_EQ(Regional::floatToText(1234.5), "1234,5");
    EXPECT_EQ(Regional::floatToText(0.1 + 0.2), "0,3");  // 15 significant digits
    // A refused text would become -1 here and fail the comparison. Leading blanks are accepted,
    // but blanks alone, below, give no value and not zero.
    EXPECT_EQ(Regional::parseFloat("       2,5").value_or(-1), 2.5);
    EXPECT_FALSE(Regional::parseFloat("2.5"));
    EXPECT_FALSE(Regional::parseFloat("1.234,5")) << "no thousands separators";
    EXPECT_FALSE(Regional::parseFloat("          "));
    EXPECT_EQ(Regional::parseDate("05/01/2026"), QDate(2026, 1, 5));
    // The day comes first, and a two-digit year falls in this century: 26 is 2026.
    EXPECT_EQ(Regional::parseDate("5/1/26"), QDate(2026, 1, 5));
    EXPECT_FALSE(Regional::parseDate("2026-01-05"));
    // A day past the month's end is refused, not carried over into February.
    EXPECT_FALSE(Regional::parseDate("32/01/2026"));
    EXPECT_EQ(Regional::dateToText(QDate(2026, 1, 5)), "05/01/2026");
    // Midnight is shown as a date alone, so a time of exactly 00:00:00 does not appear in the
    // text.
    EXPECT_EQ(Regional::dateTimeText(QDateTime(QDate(2026, 1, 5), QTime(0, 0))), "05/01/2026");
    EXPECT_EQ(Regional::dateTimeText(QDateTime(QDate(2026, 1, 5), QTime(14, 3, 9))), "05/01/2026 14:03:09");
}

TEST(Regional, FallsBackToBrazilianSettingsWithoutRegionalSettings) {
    EXPECT_EQ(Regional::fromSetting("C").name(), "pt_BR");
    EXPECT_EQ(Regional::fromSetting("en_US").name(), "en_US");
}

TEST(RepCode, NormalizeAndNumberText) {
    // Zeros fill the left up to six characters and nothing is trimmed or cut: " 12" keeps its
    // blank as "000 12", and seven characters pass unchanged.
    const std::pair<const char*, const char*> pads[] = {{"12", "000012"},       {"000123", "000123"},
                                                        {"1234567", "1234567"}, {"A1", "0000A1"},
                                                        {" 12", "000 12"},      {"   ", "000   "}};
    for (const auto& [in, out] : pads) EXPECT_EQ(repcode::normalize(in), out) << in;
    EXPECT_EQ(repcode::asNumberText("12345"), "012345");
    EXPECT_EQ(repcode::asNumberText("000123"), "000123");
    // Padding accepts letters, but the number text does not: "A1" normalizes to "0000A1", which
    // throws here.
    EXPECT_THROW(repcode::asNumberText("0000A1"), ConversionError);
}

// What a progress bar or line says, with the regional separators; a run
// that does not know its total shows only what is done.
TEST(Regional, CountsTakeTheRegionalSeparatorAndTheirNounsNumber) {
    // Only 1 takes the singular; 0 takes the plural.
    const struct {
        QLocale locale;
        qint64 n;
        const char* expected;
    } cases[] = {
        {ptBR, 0, "0 pedidos"},
        {ptBR, 1, "1 pedido"},
        {ptBR, 2, "2 pedidos"},
        {ptBR, 999, "999 pedidos"},
        {ptBR, 10000, "10.000 pedidos"},
        {enUS, 10000, "10,000 pedidos"},
        {ptBR, 1234567, "1.234.567 pedidos"},
    };
    for (const auto& c : cases) {
        LocaleGuard g(c.locale);
        EXPECT_EQ(Regional::count(c.n, QStringLiteral("pedido"), QStringLiteral("pedidos")),
                  QString::fromUtf8(c.expected))
            << c.n;
    }
}

TEST(ProgressText, AmountsInEachUnitWithTheRegionalSeparators) {
    struct Case {
        QLocale locale;
        ProgressUnit unit;
        qint64 done, total;
        const char* expected;
    };
    // A total of 0 means unknown. Megabytes are of 1,048,576 bytes: 1,260,000 / 1,048,576 is
    // 1.2016, shown as 1,2. Percentages are cut, not rounded, so 45.99 shows 45% and 100% waits
    // for the end; without a total only the label is left.
    const Case cases[] = {
        {ptBR, ProgressUnit::Bytes, 1260000, 3565158, "Baixando VENDAS000123.txt: 1,2 MB de 3,4 MB"},
        {enUS, ProgressUnit::Bytes, 1260000, 3565158, "Baixando VENDAS000123.txt: 1.2 MB de 3.4 MB"},
        {ptBR, ProgressUnit::Bytes, 512, 0, "Baixando VENDAS000123.txt: 512 bytes"},
        {ptBR, ProgressUnit::Count, 4500, 10000, "Baixando VENDAS000123.txt: 4.500 de 10.000"},
        {enUS, ProgressUnit::Count, 4500, 10000, "Baixando VENDAS000123.txt: 4,500 de 10,000"},
        {ptBR, ProgressUnit::Count, 1234, 0, "Baixando VENDAS000123.txt: 1.234"},
        {ptBR, ProgressUnit::Percent, 4599, 10000, "Baixando VENDAS000123.txt: 45%"},
        {ptBR, ProgressUnit::Percent, 10000, 10000, "Baixando VENDAS000123.txt: 100%"},
        {ptBR, ProgressUnit::Percent, 3, 0, "Baixando VENDAS000123.txt"},
    };
    for (const Case& c : cases) {
        LocaleGuard g(c.locale);
        const Progress p{QStringLiteral("Baixando VENDAS000123.txt"), c.done, c.total};
        EXPECT_EQ(progressLine(p, c.unit), QString::fromUtf8(c.expected))
            << c.locale.name().toStdString() << " " << c.done << "/" << c.total;
    }
    // A bar's share, in thousandths, never past the end nor before the start.
    EXPECT_EQ(progressPermille({{}, 1, 3}), 333);
    EXPECT_EQ(progressPermille({{}, 5, 4}), 1000);
    EXPECT_EQ(progressPermille({{}, -1, 4}), 0);
    // An unknown total gives an empty bar and must not lead to a division by zero.
    EXPECT_EQ(progressPermille({{}, 7, 0}), 0);
    // Multiplying 2^61 by 1000 before dividing would overflow 64 bits, so the share has to be
    // worked out another way.
    EXPECT_EQ(progressPermille({{}, qint64(1) << 61, qint64(1) << 62}), 500);
}
