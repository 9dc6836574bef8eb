#pragma once

// The three saved settings and the two texts the controller keeps in the preferences store.

#include "controller/channel.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velkin {

inline const QString themeIndexKey = QStringLiteral("ondrel_theme_index");
inline const QString channelsKey = QStringLiteral("ondrel_channels_json");
inline const QString disabledSoundIdsKey = QStringLiteral("ondrel_disabled_sound_ids_json");

// A saved text that does not have the expected shape.
class SavedTextError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// [{"id":..,"soundId":..,"volume":..},...] in board order, compact.
QString encodeChannelList(const std::vector<std::shared_ptr<Channel>>& channels);

// The ids sorted by UTF-16 code units (so "rain" < "rain_heavy" and "_" < "a"), as a
// compact JSON array of strings.
QString encodeSoundIdList(QStringList ids);

// The channels of a saved list; throws SavedTextError unless the whole text is usable: it
// must be strict JSON (RFC 8259) to begin with.
// Members other than the three are ignored; an integral volume is the equal double.
std::vector<std::shared_ptr<Channel>> decodeChannelList(const QString& text);

// Empties `into` once the text is known to be an array, then appends its strings in
// order; throws SavedTextError at a non-array or at the first element that is not a
// string, leaving whatever was appended before it.
void decodeSoundIdList(const QString& text, QStringList& into);

} // namespace velkin
