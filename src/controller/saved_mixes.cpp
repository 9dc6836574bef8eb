/*
 * Turns the mixes into one JSON text and back. Writing joins the text by hand from the list down
 * to the channel and leaves the form of strings and numbers to the JSON text helpers. Reading
 * passes the text through the strict parser, then checks the shape layer by layer on the way down.
 * A SavedTextError from a deeper layer ends the whole decoding, so the caller never gets part of a
 * list.
 */
#include "controller/saved_mixes.h"

#include "controller/json_text.h"
#include "controller/saved_settings.h"
#include "controller/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace velkin {

namespace {

QString channelText(const MixChannel& channel) {
    return QStringLiteral("{\"soundId\":") + jsonStringText(channel.soundId) +
           QStringLiteral(",\"volume\":") + jsonNumberText(channel.volume) + u'}';
}

QString mixText(const SavedMix& mix) {
    QString text =
        QStringLiteral("{\"name\":") + jsonStringText(mix.name) + QStringLiteral(",\"channels\":[");
    // A comma goes before each channel but the first, so one channel gives none and three give
    // two.
    for (std::size_t i = 0; i < mix.channels.size(); ++i) {
        if (i > 0) {
            text += u',';
        }
        text += channelText(mix.channels[i]);
    }
    return text + QStringLiteral("]}");
}

// A member that is absent comes back as an undefined value, not an error: the callers' type checks
// refuse it together with one of the wrong type. `what` names the piece in the message.
QJsonValue member(const QJsonValue& value, const char* name, const char* what) {
    if (!value.isObject()) {
        throw SavedTextError(std::string(what) + " is not a JSON object");
    }
    return value.toObject().value(QLatin1StringView(name));
}

MixChannel channelFrom(const QJsonValue& element) {
    const QJsonValue soundId = member(element, "soundId", "a mix's channel");
    const QJsonValue volume = member(element, "volume", "a mix's channel");
    // The volume is taken as it stands, with no clamping here; currentMix clamps on the way into a
    // mix.
    if (!soundId.isString() || !volume.isDouble()) {
        throw SavedTextError("a mix's channel lacks a string soundId or a number volume");
    }
    return MixChannel{soundId.toString(), volume.toDouble()};
}

SavedMix mixFrom(const QJsonValue& element) {
    const QJsonValue name = member(element, "name", "a mix");
    const QJsonValue channels = member(element, "channels", "a mix");
    // An untrimmed name is refused, not repaired: " Rain" trims to "Rain", which differs from the
    // saved text.
    if (!name.isString() || name.toString().isEmpty() || mixName(name.toString()) != name) {
        throw SavedTextError("a mix's name is not a trimmed, non-empty string");
    }
    if (!channels.isArray() || channels.toArray().isEmpty()) {
        throw SavedTextError("a mix has no channels");
    }
    SavedMix mix{name.toString(), {}};
    for (const QJsonValue& channel : channels.toArray()) {
        mix.channels.push_back(channelFrom(channel));
    }
    return mix;
}

} // namespace

QString encodeMixList(const std::vector<SavedMix>& mixes) {
    QString text(u'[');
    for (std::size_t i = 0; i < mixes.size(); ++i) {
        if (i > 0) {
            text += u',';
        }
        text += mixText(mixes[i]);
    }
    return text + u']';
}

std::vector<SavedMix> decodeMixList(const QString& text) {
    const std::optional<QJsonDocument> document = readStrictJson(text.toUtf8());
    if (!document || !document->isArray()) {
        throw SavedTextError("the mixes are not a JSON array");
    }
    std::vector<SavedMix> mixes;
    QSet<QString> names;
    for (const QJsonValue& element : document->array()) {
        SavedMix mix = mixFrom(element);
        // Mixes are looked up by name and the first match wins, so a second one of the same name
        // could not be reached.
        if (names.contains(mix.name)) {
            throw SavedTextError("two mixes have the same name");
        }
        names.insert(mix.name);
        mixes.push_back(std::move(mix));
    }
    return mixes;
}

} // namespace velkin
