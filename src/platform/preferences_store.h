#pragma once

#include "failure.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

namespace velkin {

// A key holds the other kind of value than the one asked for.
class StoredKindError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A key-value store of integers and texts. Reads come from memory; a write is visible to
// later reads at once and its task completes when the value is durable.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // Nothing for an absent key; throws StoredKindError when the key holds another kind.
    virtual std::optional<std::int64_t> readInt(const QString& key) const = 0;
    virtual std::optional<QString> readText(const QString& key) const = 0;

    virtual QCoro::Task<> writeInt(const QString& key, std::int64_t value) = 0;
    virtual QCoro::Task<> writeText(const QString& key, const QString& value) = 0;
};

class PreferencesStoreProvider {
public:
    virtual ~PreferencesStoreProvider() = default;
    // The first request loads every saved value; later ones give the same store at once.
    virtual QCoro::Task<PreferencesStore*> obtainStore() = 0;
};

} // namespace velkin
