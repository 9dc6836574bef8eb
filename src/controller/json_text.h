#pragma once

// Compact JSON output whose numbers and strings read back exactly. Qt's writer prints
// 1.0 as "1" and cannot be told the member order, so the saved texts are written here.

#include <QJsonValue>
#include <QString>

namespace velkin {

// The shortest text that reads back as the same double, in the style of JavaScript's
// Number-to-string: fixed notation for 1e-6 <= |v| < 1e21 (whole values get ".0"),
// exponent form otherwise ("5e-7", "1.5e-7", "1e+21"). Negative zero is "-0.0", so it
// too reads back unchanged. NaN and infinities have no JSON form: they are written as
// "null" (nothing in the program produces them).
QString jsonNumberText(double value);

// A JSON string literal with quotes. Quote, backslash and control characters are escaped;
// so are unpaired UTF-16 surrogates (as \uXXXX), which UTF-8 could not carry. Everything
// else is written as it is.
QString jsonStringText(const QString& text);

// Strings and numbers (anything else is null); arrays and objects are composed by the callers.
QString jsonScalarText(const QJsonValue& value);

} // namespace velkin
