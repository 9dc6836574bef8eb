#pragma once

// The saved mixes: named copies of a board's sounds and volumes, kept in the preferences
// store beside the board.

#include <QString>
#include <vector>

namespace velkin {

inline const QString mixesKey = QStringLiteral("ondrel_mixes_json");

struct MixChannel {
    QString soundId; // may name no catalog sound; it then plays as the catalog says
    double volume = 0.0;

    bool operator==(const MixChannel&) const = default;
};

struct SavedMix {
    QString name;                     // trimmed, never empty, unique among the mixes
    std::vector<MixChannel> channels; // board order; never empty

    bool operator==(const SavedMix&) const = default;
};

// A name as the user typed it becomes the mix's name: trimmed of white space.
inline QString mixName(const QString& typed) {
    return typed.trimmed();
}

// [{"name":..,"channels":[{"soundId":..,"volume":..},...]},...], compact, in list order.
QString encodeMixList(const std::vector<SavedMix>& mixes);

// The mixes of a saved text; throws SavedTextError unless the whole text is usable: strict
// JSON, an array of objects each with a name (a trimmed, non-empty string no other mix has)
// and a non-empty array of channels, each an object with a string soundId and a number
// volume. Other members are ignored; an integral volume is the equal double.
std::vector<SavedMix> decodeMixList(const QString& text);

} // namespace velkin
