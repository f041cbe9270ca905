/*
 * Converts dates, times and numbers to text and parses dates and numbers back, under one
 * process-wide locale that starts as Brazilian Portuguese. setLocale() replaces that locale, and
 * the formatting and parsing calls read it anew each time. Text that does not parse gives an empty
 * optional, not an exception.
 */
#include "data/base/regional.h"

#include <charconv>
#include <cmath>

namespace rp {
namespace {

QLocale& current() {
    static QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// Kept apart from the locale so that parseFloat() need not ask for it at each number; setLocale()
// has to renew both.
QChar& decimalChar() {
    static QChar c = current().decimalPoint().at(0);
    return c;
}

// Numbers never carry thousands separators in our files and fields: reject them
// when parsing and leave them out of the plain text form.
QLocale plainNumbers(QLocale locale) {
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

struct DateOrder {
    int day = 0, month = 1, year = 2;  // positions of the three parts
    QChar separator = QLatin1Char('/');
};

// Reads the order from the locale's short format: dd/MM/yyyy gives day 0, month 1, year 2;
// yyyy-MM-dd gives year 0, month 1, day 2 and the separator '-'.
DateOrder dateOrder() {
    const QString fmt = current().dateFormat(QLocale::ShortFormat);
    DateOrder order;
    int pos = 0;
    QChar last;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        // A run such as dd or yyyy counts once.
        if (c == last) continue;
        if (c == QLatin1Char('d'))
            order.day = pos++;
        else if (c == QLatin1Char('M'))
            order.month = pos++;
        else if (c == QLatin1Char('y'))
            order.year = pos++;
        else if (!c.isLetter() && pos == 1 && order.separator == QLatin1Char('/'))
            order.separator = c;
        last = c;
    }
    // A format without exactly three parts falls back to day, month, year with '/'.
    if (pos != 3) return DateOrder{};
    return order;
}

}  // namespace

QLocale Regional::fromSetting(const QString& name) {
    QLocale locale = name.trimmed().isEmpty() ? QLocale::system() : QLocale(name.trimmed());
    // QLocale answers an unknown name with the C locale, which is replaced by Brazilian
    // Portuguese.
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

void Regional::setLocale(const QLocale& locale) {
    current() = locale;
    decimalChar() = locale.decimalPoint().at(0);
}

const QLocale& Regional::locale() {
    return current();
}

QString Regional::shortDateFormat() {
    // dd/MM/yy becomes dd/MM/yyyy; a format that already has yyyy is left alone, as the
    // replacement would double it.
    QString fmt = current().dateFormat(QLocale::ShortFormat);
    // Two-digit years cannot carry the ten-character dates of the sales files.
    if (!fmt.contains(QLatin1String("yyyy"))) fmt.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return fmt;
}

QString Regional::longTimeFormat() {
    QString fmt = current().timeFormat(QLocale::LongFormat);
    fmt.remove(QLatin1Char('t'));  // no time zone
    return fmt.trimmed();
}

std::optional<QDate> Regional::parseDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const DateOrder order = dateOrder();
    const QStringList parts = t.split(order.separator);
    if (parts.size() != 3) return std::nullopt;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts[i];
        // At most four characters, so toInt() cannot overflow.
        if (p.isEmpty() || p.size() > 4) return std::nullopt;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        values[i] = p.toInt();
    }
    if (parts[order.day].size() > 2 || parts[order.month].size() > 2) return std::nullopt;
    const int yearDigits = parts[order.year].size();
    if (yearDigits != 2 && yearDigits != 4) return std::nullopt;
    int year = values[order.year];
    // Two digits fall between 1950 and 2049: 49 is 2049, 50 is 1950.
    if (yearDigits == 2) year += year < 50 ? 2000 : 1900;
    const QDate date(year, values[order.month], values[order.day]);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString Regional::dateToText(const QDate& date) {
    if (!date.isValid()) return {};
    return current().toString(date, shortDateFormat());
}

// The common case of the sales files, "   12,50": blanks, a sign, digits, the
// regional decimal separator, digits, blanks. Parsed here without QLocale's
// general machinery, which costs more than the row it fills.
static std::optional<std::optional<double>> parsePlainDecimal(const QString& text, QChar decimalPoint) {
    // The result has two levels: an empty outer one means the text is not in the plain form, an
    // empty inner one that it is but holds no digit. The text "   12,50" becomes "12.50" in buffer
    // and gives 12.5.
    char buffer[64];
    int n = 0, digits = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text[i] == QLatin1Char(' ')) ++i;
    if (i < size && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        // A plus is dropped, since std::from_chars does not accept one.
        if (text[i] == QLatin1Char('-')) buffer[n++] = '-';
        ++i;
    }
    bool point = false;
    // Stops at 60 so that buffer, with 64 places, cannot overflow; longer numbers go to QLocale.
    for (; i < size && n < 60; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            buffer[n++] = char(c.unicode());
            ++digits;
        } else if (c == decimalPoint && !point) {
            buffer[n++] = '.';
            point = true;
        } else {
            break;
        }
    }
    while (i < size && text[i] == QLatin1Char(' ')) ++i;
    if (i != size || n >= 60) return std::nullopt;  // not the plain form: let QLocale decide
    if (digits == 0) return std::optional<double>();
    double v = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + n, v);
    if (ec != std::errc() || end != buffer + n) return std::nullopt;
    return std::optional<double>(v);
}

std::optional<double> Regional::parseFloat(const QString& text) {
    if (const auto plain = parsePlainDecimal(text, decimalChar())) return *plain;
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = plainNumbers(current()).toDouble(t, &ok);
    // QLocale also converts texts such as inf and nan, which are refused here.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString Regional::floatToText(double value) {
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0,3.
    return plainNumbers(current()).toString(value, 'g', 15);
}

// After the pattern's point, each 0 is a decimal that is kept and each # one that is dropped when
// it is a trailing zero; before the point, a comma turns grouping on. In the Brazilian locale
// #,##0.00 writes 4500.5 as 4.500,50.
QString Regional::formatFloat(double value, const QString& pattern) {
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString decPart = point < 0 ? QString() : pattern.mid(point + 1);
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = minDec + int(decPart.count(QLatin1Char('#')));

    QLocale locale = current();
    locale.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString s = locale.toString(value, 'f', maxDec);
    const QChar dp = locale.decimalPoint().at(0);
    // With 0.## the value 12.5 goes from 12,50 to 12,5, and 12 from 12,00 to 12.
    if (maxDec > minDec) {
        int keep = s.size();
        const int dot = s.indexOf(dp);
        while (keep > dot + 1 + minDec && s[keep - 1] == QLatin1Char('0')) --keep;
        if (keep == dot + 1) --keep;  // no decimals left: no decimal point either
        s.truncate(keep);
    }
    if (minInt == 0) {
        // "#.00" writes ,50 rather than 0,50
        const bool negative = s.startsWith(QLatin1Char('-'));
        // A minus sign moves the zero to position 1: with #.00, -0,50 becomes -,50.
        const int digits = negative ? 1 : 0;
        if (s.mid(digits, 2) == QString(QLatin1Char('0')) + dp) s.remove(digits, 1);
    }
    return s;
}

QString Regional::dateTimeText(const QDateTime& when) {
    QString s = dateToText(when.date());
    // Midnight counts as a date without a time.
    if (when.time() != QTime(0, 0)) s += QLatin1Char(' ') + current().toString(when.time(), longTimeFormat());
    return s;
}

QString Regional::count(qint64 n, const QString& one, const QString& many) {
    // Only 1 and -1 take the singular, so 0 goes with many.
    return current().toString(n) + QLatin1Char(' ') + (n == 1 || n == -1 ? one : many);
}

}  // namespace rp
