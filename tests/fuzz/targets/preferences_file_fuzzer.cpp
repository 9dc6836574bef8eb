// The preferences file as the store reads it: any content is used or refused (and then
// moved aside), and whatever is used comes back the same, member order aside, after the
// store has taken it in, written it out and read it again.
#include "fuzz_check.h"
#include "store/preferences_file.h"
#include "store/preferences_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

using namespace velkin;

namespace {

// A text for a value in which object members are sorted by key. (Comparing QJsonObjects
// directly is no use here: their == and key lookup depend on an internal order that Qt
// keeps inconsistently for some keys.)
QString canonical(const QJsonValue& value) {
    if (value.isArray()) {
        QString text = QStringLiteral("[");
        for (const QJsonValue& element : value.toArray()) {
            text += canonical(element) + u',';
        }
        return text + u']';
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        std::vector<std::pair<QString, QString>> members;
        for (auto member = object.begin(); member != object.end(); ++member) {
            members.emplace_back(member.key(), canonical(member.value()));
        }
        std::sort(members.begin(), members.end());
        QString text = QStringLiteral("{");
        for (const auto& [key, memberText] : members) {
            text +=
                QString::fromUtf8(QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact)) +
                u':' + memberText + u',';
        }
        return text + u'}';
    }
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

QString canonical(const PreferenceValues& values) {
    QString text;
    for (const auto& [key, value] : values) {
        text += canonical(QJsonArray{key}) + u'=' + canonical(value) + u'\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QJsonObject> read = parsePreferences(content);
    if (!read) {
        return 0;
    }
    const PreferenceValues values = preferenceValuesOf(*read);
    const QByteArray written = preferencesFileContent(jsonObjectOf(values));
    const std::optional<QJsonObject> readAgain = parsePreferences(written);
    fuzzCheck(readAgain.has_value(), "the store cannot read back a file it wrote");
    fuzzCheck(canonical(preferenceValuesOf(*readAgain)) == canonical(values),
              "the values changed on a round trip through the file");
    return 0;
}
