#pragma once

#include <QString>

namespace velkin {

// One board channel. Operations change the fields in place; views hold the same object.
struct Channel {
    QString id;      // version-4 UUID text; restored ids are taken as read
    QString soundId; // may name no catalog sound when restored
    double volume = 0.0; // restored values are kept unclamped; players get the clamped value
};

} // namespace velkin
