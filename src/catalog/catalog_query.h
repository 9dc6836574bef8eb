#pragma once

// The catalog's texts as Qt strings, and the search rules of the sound picker and the sound
// library: both fold a query the same way and keep a sound when one of its fields contains
// it; they differ only in the fields they look at.

#include "catalog/sound_catalog.h"

#include <QString>
#include <string_view>

namespace velkin {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A search text as typed becomes the text matched: trimmed of white space, lower-cased.
QString foldedQuery(const QString& query);

// Whether a catalog field, lower-cased, contains an already folded query.
bool fieldContains(std::string_view field, const QString& folded);

// The picker's rule, by label or id. Whether a sound is switched on is the controller's to
// say, not the rule's. An empty query keeps every sound.
bool pickerMatches(const SoundPreset& preset, const QString& folded);

// The library's rule, by label, id or file name. An empty query keeps every sound.
bool libraryMatches(const SoundPreset& preset, const QString& folded);

} // namespace velkin
