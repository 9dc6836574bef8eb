#pragma once

#include "platform/failure.h"
#include "platform/preferences_store.h"

#include <QString>
#include <exception>

namespace velkin {

// A value of the other kind under one of our keys is reported and then read as absent.
template <typename Read> auto readOrReport(const QString& key, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const StoredKindError&) {
        reportUnhandledFailure("reading the saved setting " + key.toStdString(),
                               std::current_exception());
        return std::nullopt;
    }
}

// The integer under `key`, or nothing when there is none or it is of the other kind.
inline std::optional<std::int64_t> readSavedInt(const PreferencesStore& store, const QString& key) {
    return readOrReport(key, [&] { return store.readInt(key); });
}

} // namespace velkin
