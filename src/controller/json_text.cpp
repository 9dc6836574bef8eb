/*
 * Writes single JSON values as text. A number is split into sign and magnitude, the magnitude
 * becomes a digit string with a decimal point position, and that pair is laid out in fixed or
 * exponent form. A string is walked by UTF-16 unit, with surrogates settled before single units
 * are escaped. The functions share no state, so they can be called in any order.
 */
#include "controller/json_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace velkin {

namespace {

// Shortest round-trip digits and decimal exponent of a finite, non-zero magnitude:
// value = 0.d1d2d3... * 10^pointPosition.
struct Decimal {
    std::string digits;
    int pointPosition = 0;
};

// For 1500, to_chars writes "1.5e+03", which becomes digits "15" and pointPosition 4, as 0.15 *
// 10^4 is 1500.
Decimal shortestDecimal(double magnitude) {
    // The shortest scientific form of a double takes at most 24 characters, so the conversion
    // cannot run out of room.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    Decimal decimal;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            decimal.digits += c;
        }
    }
    // stoi accepts the sign and the leading zero. The 1 is added because the point moves from
    // behind the first digit to before it.
    decimal.pointPosition = std::stoi(text.substr(e + 1)) + 1;
    return decimal;
}

std::string exponentForm(const Decimal& d) {
    std::string out(1, d.digits[0]);
    if (d.digits.size() > 1) {
        out += "." + d.digits.substr(1);
    }
    const int exponent = d.pointPosition - 1;
    // The exponent is never 0 here, since magnitudeText sends such values to fixedForm.
    out += exponent > 0 ? "e+" : "e-";
    out += std::to_string(std::abs(exponent));
    return out;
}

std::string fixedForm(const Decimal& d) {
    const int k = static_cast<int>(d.digits.size());
    const int n = d.pointPosition;
    // 0.05 has digits "5" and n = -1, so one zero is put in: "0.05".
    if (n <= 0) {
        return "0." + std::string(-n, '0') + d.digits;
    }
    // 1500 has k = 2 and n = 4, so two zeros are appended: "1500.0".
    if (n >= k) {
        return d.digits + std::string(n - k, '0') + ".0";
    }
    return d.digits.substr(0, n) + "." + d.digits.substr(n);
}

std::string magnitudeText(double magnitude) {
    const Decimal d = shortestDecimal(magnitude);
    // Same switch points as JavaScript: fixed for 1e-6 <= |v| < 1e21.
    const bool fixed = d.pointPosition > -6 && d.pointPosition <= 21;
    return fixed ? fixedForm(d) : exponentForm(d);
}

QString unicodeEscape(char16_t unit) {
    return QStringLiteral("\\u%1").arg(static_cast<unsigned>(unit), 4, 16, QLatin1Char('0'));
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

void appendEscaped(QString& out, char16_t unit) {
    switch (unit) {
    case u'"':
        out += QLatin1String("\\\"");
        return;
    case u'\\':
        out += QLatin1String("\\\\");
        return;
    case u'\b':
        out += QLatin1String("\\b");
        return;
    case u'\f':
        out += QLatin1String("\\f");
        return;
    case u'\n':
        out += QLatin1String("\\n");
        return;
    case u'\r':
        out += QLatin1String("\\r");
        return;
    case u'\t':
        out += QLatin1String("\\t");
        return;
    default:
        if (unit < 0x20) {
            out += unicodeEscape(unit);
        } else {
            out += QChar(unit);
        }
    }
}

} // namespace

QString jsonNumberText(double value) {
    if (!std::isfinite(value)) {
        return QStringLiteral("null");
    }
    // signbit also detects negative zero, which a comparison with 0 would miss.
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0.0) {
        return QString::fromStdString(sign + "0.0");
    }
    return QString::fromStdString(sign + magnitudeText(std::fabs(value)));
}

QString jsonStringText(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        // The bounds test comes before the look at the next unit, so a high surrogate ending the
        // text counts as unpaired.
        if (isHighSurrogate(unit) && i + 1 < size && isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            // Advancing i here consumes the low half, which the next round would otherwise escape
            // as unpaired.
            out += text.at(++i);
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            out += unicodeEscape(unit);
        } else {
            appendEscaped(out, unit);
        }
    }
    out += u'"';
    return out;
}

QString jsonScalarText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return jsonStringText(value.toString());
    case QJsonValue::Double:
        return jsonNumberText(value.toDouble());
    default:
        return QStringLiteral("null");
    }
}

} // namespace velkin
