#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <optional>
#include <string_view>

namespace velkin {

// Whether `text` is exactly one JSON text as RFC 8259 defines it, in UTF-8: one value with
// optional white space around it, strings holding only the escapes the grammar names and no
// raw control characters, numbers in the grammar's form, well-formed UTF-8 and no byte order
// mark. Qt's reader is more forgiving (it takes "\q" as "q" and raw control characters), so
// saved texts are checked here before Qt reads them. Nesting depth is not limited here.
bool isStrictJson(std::string_view text);

// `text` read by Qt if it is strict JSON; nothing if it is not, nor if Qt cannot hold it
// (nesting deeper than Qt allows, numbers beyond a double). Unlike Qt alone, it keeps a
// U+FEFF that begins a string, which Qt's reader drops as if it were a byte order mark.
std::optional<QJsonDocument> readStrictJson(QByteArray text);

} // namespace velkin
