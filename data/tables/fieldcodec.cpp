/*
 * Converts field values between logical, stored and text form, each function choosing by the
 * field's kind and keeping no state. Writes that need a text reading end in fromText, which holds
 * the width cut and most checks; fromNumber and fromInteger fall back on it for kinds that are not
 * numeric. fromValue instead goes through toStored and fromStored, so its result has the same form
 * as a value read from the table.
 */
#include "data/tables/fieldcodec.h"

#include <QDate>
#include <cmath>

#include "data/base/errors.h"
#include "data/base/regional.h"

namespace rp::fieldcodec {

// Only dates and booleans change form, as in 9 March 2024 to "2024-03-09". The rest pass as they
// are, with no width cut. A value that is no date becomes empty text, which fromStored reads back
// as no value.
QVariant toStored(FieldKind kind, const QVariant& v) {
    if (v.isNull()) return QVariant();
    switch (kind) {
        case FieldKind::Date:
            return v.toDate().toString(Qt::ISODate);
        case FieldKind::Boolean:
            return qlonglong(v.toBool() ? 1 : 0);
        default:
            return v;
    }
}

QVariant fromStored(FieldKind kind, const QVariant& v) {
    if (v.isNull()) return QVariant();
    switch (kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
            return v.toString();
        case FieldKind::Float:
            return v.toDouble();
        case FieldKind::Integer:
            return v.toLongLong();
        case FieldKind::Date: {
            // The first ten characters are the ISO date, so "2024-03-09 14:30:00" still reads as
            // 2024-03-09. Text that is no date gives no value instead of an error.
            const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case FieldKind::Boolean:
            return v.toLongLong() != 0;
        case FieldKind::Graphic:
            return v.toByteArray();
    }
    return v;
}

QString toText(const FieldDecl& f, const QVariant& v) {
    if (v.isNull()) return {};
    switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
            return v.toString();
        case FieldKind::Float:
            return Regional::floatToText(v.toDouble());
        case FieldKind::Integer:
            return QString::number(v.toLongLong());
        case FieldKind::Date:
            return Regional::dateToText(v.toDate());
        case FieldKind::Boolean:
            return v.toBool() ? QStringLiteral("Verdadeiro") : QStringLiteral("Falso");
        case FieldKind::Graphic:
            // Latin-1 maps each byte to one character, so fromText can turn the text back into the
            // same bytes.
            return QString::fromLatin1(v.toByteArray());
    }
    return {};
}

QString toDisplayText(const FieldDecl& f, const QVariant& v) {
    // Only Float fields use their display format; one set on another kind has no effect.
    if (f.kind == FieldKind::Float && !f.displayFormat.isEmpty())
        return v.isNull() ? QString() : Regional::formatFloat(v.toDouble(), f.displayFormat);
    return toText(f, v);
}

double toNumber(FieldKind kind, const QVariant& v) {
    if (v.isNull()) return 0;
    if (kind == FieldKind::Text || kind == FieldKind::Memo) {
        const auto parsed = Regional::parseFloat(v.toString());
        if (!parsed)
            throw ConversionError(
                QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return *parsed;
    }
    // A date counts as days since 30 December 1899, so 1 January 1900 gives 2.
    if (kind == FieldKind::Date) return double(QDate(1899, 12, 30).daysTo(v.toDate()));
    return v.toDouble();
}

qint32 toInteger(FieldKind kind, const QVariant& v) {
    // Text is tested before null here, unlike in toNumber: a text or memo without a value fails to
    // parse and throws, while the other kinds give 0.
    if (kind == FieldKind::Text || kind == FieldKind::Memo) {
        const QString s = v.toString();
        bool ok = false;
        const qint32 n = s.trimmed().toInt(&ok);
        if (!ok) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return n;
    }
    if (v.isNull()) return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (kind == FieldKind::Float) return qint32(std::llround(v.toDouble()));
    return qint32(v.toLongLong());
}

QVariant fromText(const FieldDecl& f, const QString& text) {
    switch (f.kind) {
        case FieldKind::Text:
            // Width 0 means no limit. With width 5, "ABCDEFG" becomes "ABCDE" without an error.
            return f.width > 0 && text.size() > f.width ? text.left(f.width) : text;
        case FieldKind::Memo:
            return text;
        case FieldKind::Float: {
            if (text.isEmpty()) return QVariant();
            const auto v = Regional::parseFloat(text);
            if (!v)
                throw ConversionError(
                    QStringLiteral("'%1' não é um valor de ponto flutuante válido para o campo '%2'")
                        .arg(text, f.name));
            return *v;
        }
        case FieldKind::Integer: {
            if (text.isEmpty()) return QVariant();
            bool ok = false;
            // Blanks around the digits are accepted, but text of blanks alone throws. The range is
            // 32 bits, so "3000000000" throws too, although the result is handed on as a 64-bit
            // value.
            const qint32 v = text.trimmed().toInt(&ok);
            if (!ok)
                throw ConversionError(
                    QStringLiteral("'%1' não é um inteiro válido para o campo '%2'").arg(text, f.name));
            return qlonglong(v);
        }
        case FieldKind::Date: {
            if (text.isEmpty()) return QVariant();
            const auto v = Regional::parseDate(text);
            if (!v) throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
            return *v;
        }
        case FieldKind::Boolean: {
            if (text.isEmpty()) return QVariant();
            // Both the Portuguese words that toText writes and the English ones are read, in any
            // case. Nothing is trimmed, and other text such as "1" throws.
            if (text.compare(QLatin1String("Verdadeiro"), Qt::CaseInsensitive) == 0 ||
                text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return true;
            if (text.compare(QLatin1String("Falso"), Qt::CaseInsensitive) == 0 ||
                text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return false;
            throw ConversionError(
                QStringLiteral("'%1' não é um valor lógico válido para o campo '%2'").arg(text, f.name));
        }
        case FieldKind::Graphic:
            return text.isEmpty() ? QVariant() : QVariant(text.toLatin1());
    }
    return QVariant();
}

QVariant fromNumber(const FieldDecl& f, double value) {
    switch (f.kind) {
        case FieldKind::Float:
            return value;
        case FieldKind::Integer:
            return qlonglong(std::llround(value));
        default:
            return fromText(f, Regional::floatToText(value));
    }
}

// Other kinds take the number as typed digits, under fromText's rules: 12345 into a Text field of
// width 3 becomes "123".
QVariant fromInteger(const FieldDecl& f, qint64 value) {
    switch (f.kind) {
        case FieldKind::Float:
            return double(value);
        case FieldKind::Integer:
            return qlonglong(value);
        default:
            return fromText(f, QString::number(value));
    }
}

QVariant fromValue(const FieldDecl& f, const QVariant& value) {
    if (value.isNull()) return QVariant();
    // Text needs fromText for its width cut, which the stored form does not apply. The other kinds
    // use QVariant's own conversions.
    if (f.kind == FieldKind::Text) return fromText(f, value.toString());
    return fromStored(f.kind, toStored(f.kind, value));
}

}  // namespace rp::fieldcodec
