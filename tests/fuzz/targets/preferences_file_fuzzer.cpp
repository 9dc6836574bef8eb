// The preferences file as the store reads it: any content is used or refused (and then
// moved aside), and whatever is used, the store's own writing of it reads back the same.
#include "fuzz_check.h"
#include "preferences_file.h"

#include <QJsonDocument>
#include <cstdint>

using namespace velkin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QJsonObject> values = parsePreferences(content);
    if (!values)
        return 0;
    const QByteArray written = preferencesFileContent(*values);
    const std::optional<QJsonObject> again = parsePreferences(written);
    fuzzCheck(again.has_value(), "the store cannot read back a file it wrote");
    fuzzCheck(*again == *values, "the values changed on a round trip through the file");
    return 0;
}
