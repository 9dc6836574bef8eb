/*
 * Matches sounds against a search text. The query must pass through foldedQuery() first, since the
 * matchers lower-case only the fields: an unfolded "RAIN" would be found in none of them.
 */
#include "catalog/catalog_query.h"

namespace velkin {

QString foldedQuery(const QString& query) {
    return query.trimmed().toLower();
}

bool fieldContains(std::string_view field, const QString& folded) {
    return toQString(field).toLower().contains(folded);
}

bool pickerMatches(const SoundPreset& preset, const QString& folded) {
    return folded.isEmpty() || fieldContains(preset.label, folded) ||
           fieldContains(preset.id, folded);
}

bool libraryMatches(const SoundPreset& preset, const QString& folded) {
    return folded.isEmpty() || fieldContains(preset.label, folded) ||
           fieldContains(preset.id, folded) || fieldContains(preset.file, folded);
}

} // namespace velkin
