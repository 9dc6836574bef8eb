/*
 * Returns ordered pairs because a QJsonObject would sort the members by key.
 */
#include "controller/channel.h"

namespace velkin {

ChannelJson Channel::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("soundId"), soundId},
            {QStringLiteral("volume"), volume}};
}

} // namespace velkin
