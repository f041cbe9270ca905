#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace rp {

// The regional settings every number and date conversion goes through:
// one QLocale for the whole program, chosen by [Geral] REGIONAL.
class Regional {
public:
    // The locale named by the setting; an empty name means the system's,
    // and the C/POSIX locale (no regional settings at all) becomes pt_BR.
    static QLocale fromSetting(const QString& name);
    static void setLocale(const QLocale& locale);
    static const QLocale& locale();

    // Short date format with a four-digit year (the sales files carry ten
    // characters: 15/12/2026 under pt_BR, 12/15/2026 under en_US).
    static QString shortDateFormat();
    static QString longTimeFormat();

    // Regional short date, day and month of one or two digits, a two- or
    // four-digit year; no blanks. nullopt when it is not such a date.
    static std::optional<QDate> parseDate(const QString& text);
    static QString dateToText(const QDate& date);

    // A number with the regional decimal separator, no thousands separators;
    // blanks before and after are allowed. nullopt when it is not a number
    // (blanks only included).
    static std::optional<double> parseFloat(const QString& text);
    // Shortest general form with at most 15 significant digits, regional
    // decimal separator, no grouping (1234,5 under pt_BR).
    static QString floatToText(double value);

    // Display formats such as "###,###,##0.00", "###,##0.000", "###,##0.0":
    // a "," in the integer part turns grouping on, the "0"s after "." fix the
    // decimals, the "0"s before it the minimum integer digits.
    static QString formatFloat(double value, const QString& pattern);

    // Short date, a space and the long time; the time is left out at exactly midnight.
    static QString dateTimeText(const QDateTime& when);

    // A count and its noun, one or many, the count with the regional
    // thousands separator: "1 pedido", "0 pedidos", "10.000 pedidos".
    static QString count(qint64 n, const QString& one, const QString& many);
};

}  // namespace rp
