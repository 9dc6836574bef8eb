#pragma once

#include "controller/ondrel_controller.h"

#include <QString>

namespace velkin {

// What the desktop's media controls show of the mix.
struct MixSummary {
    enum class Status { Playing, Paused, Stopped };

    // Stopped while no channel is audible, whether or not the board is paused.
    Status status = Status::Stopped;
    // The sounds heard when the board plays, in board order, each once: "Wind · Rain".
    QString title;
    // A D-Bus object path naming this combination of sounds; empty while nothing is audible.
    QString trackId;

    bool operator==(const MixSummary&) const = default;
};

MixSummary summarizeMix(const OndrelController& controller);

// The status as the media-player interface spells it: "Playing", "Paused", "Stopped".
QString statusText(MixSummary::Status status);

} // namespace velkin
