#pragma once

#include <QJsonValue>
#include <QString>
#include <utility>
#include <vector>

namespace velkin {

// The channel's saved form: exactly "id", "soundId", "volume", in that order.
using ChannelJson = std::vector<std::pair<QString, QJsonValue>>;

// One board channel. Operations change the fields in place; views hold the same object.
struct Channel {
    QString id;          // version-4 UUID text; restored ids are taken as read
    QString soundId;     // may name no catalog sound when restored
    double volume = 0.0; // restored values are kept unclamped; players get the clamped value

    ChannelJson toJson() const;
};

} // namespace velkin
