#pragma once

// The catalog's texts as Qt strings, and the one way both sound searches match them.

#include <QString>
#include <string_view>

namespace velkin {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A search text as typed becomes the text matched: trimmed of white space, lower-cased.
inline QString foldedQuery(const QString& query) {
    return query.trimmed().toLower();
}

// Whether a catalog field, lower-cased, contains an already folded query.
inline bool fieldContains(std::string_view field, const QString& folded) {
    return toQString(field).toLower().contains(folded);
}

} // namespace velkin
