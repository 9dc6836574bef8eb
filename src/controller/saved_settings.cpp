/*
 * Writes the board's channels and the switched-off sound ids as compact JSON arrays and reads them
 * back. Both writers go through one joining template, and both readers through parseArray, which
 * settles that the text is strict JSON with an array at the top before an element is looked at.
 * The channel reader builds a new list and hands it over only when complete, while the id reader
 * fills the caller's list as it goes.
 */
#include "controller/saved_settings.h"

#include "controller/json_text.h"
#include "controller/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace velkin {

namespace {

// `open`, the items' texts separated by commas, `close`: compact JSON arrays and objects.
template <typename Items, typename ItemText>
QString joined(char16_t open, const Items& items, ItemText itemText, char16_t close) {
    // A length of 1 means that only the opening bracket is there, so no comma is due yet. This
    // relies on the item texts not being empty: an empty first item would lose the comma after it.
    QString out(open);
    for (const auto& item : items) {
        if (out.size() > 1) {
            out += u',';
        }
        out += itemText(item);
    }
    return out + close;
}

QString objectText(const ChannelJson& members) {
    return joined(
        u'{', members,
        [](const auto& member) {
            return jsonStringText(member.first) + u':' + jsonScalarText(member.second);
        },
        u'}');
}

// Compares plain code unit numbers, apart from any locale: "Z" (0x5A) comes before "a" (0x61). A
// character above U+FFFF is compared by its surrogates, so it sorts before U+E000.
bool codeUnitLess(const QString& a, const QString& b) {
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(),
                                        b.utf16() + b.size());
}

QJsonArray parseArray(const QString& text) {
    const std::optional<QJsonDocument> document = readStrictJson(text.toUtf8());
    if (!document) {
        throw SavedTextError("not JSON");
    }
    if (!document->isArray()) {
        throw SavedTextError("not a JSON array");
    }
    return document->array();
}

// Absent members read as undefined values and fail the same type check as members of the wrong
// type. The volume is not clamped here.
std::shared_ptr<Channel> channelFrom(const QJsonValue& element) {
    if (!element.isObject()) {
        throw SavedTextError("a channel is not a JSON object");
    }
    const QJsonObject object = element.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue soundId = object.value(QStringLiteral("soundId"));
    const QJsonValue volume = object.value(QStringLiteral("volume"));
    if (!id.isString() || !soundId.isString() || !volume.isDouble()) {
        throw SavedTextError("a channel lacks a string id, a string soundId or a number volume");
    }
    return std::make_shared<Channel>(Channel{id.toString(), soundId.toString(), volume.toDouble()});
}

} // namespace

// The pointers are followed without a check, so none may be null.
QString encodeChannelList(const std::vector<std::shared_ptr<Channel>>& channels) {
    return joined(
        u'[', channels, [](const auto& channel) { return objectText(channel->toJson()); }, u']');
}

// Sorts its own copy, so the caller's order stays. The same ids give the same text in whatever
// order they were switched off; duplicates are kept.
QString encodeSoundIdList(QStringList ids) {
    std::sort(ids.begin(), ids.end(), codeUnitLess);
    return joined(u'[', ids, jsonStringText, u']');
}

std::vector<std::shared_ptr<Channel>> decodeChannelList(const QString& text) {
    std::vector<std::shared_ptr<Channel>> channels;
    for (const QJsonValue& element : parseArray(text)) {
        channels.push_back(channelFrom(element));
    }
    return channels;
}

void decodeSoundIdList(const QString& text, QStringList& into) {
    // Parsed before the clearing, so a text that is no array throws with `into` still untouched.
    const QJsonArray array = parseArray(text);
    into.clear();
    for (const QJsonValue& element : array) {
        if (!element.isString()) {
            throw SavedTextError("a switched-off sound id is not a string");
        }
        // A repeated id is kept once, at its first place: a, b, a becomes a, b.
        if (!into.contains(element.toString())) {
            into.append(element.toString());
        }
    }
}

} // namespace velkin
