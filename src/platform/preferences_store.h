#pragma once

#include "platform/failure.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace velkin {

// A key holds the other kind of value than the one asked for.
class StoredKindError : public PlatformError {
  public:
    using PlatformError::PlatformError;
};

// Why the newest values may not be on disk, for the person at the window. Places are given as
// they are shown (the home folder as "~").
struct StoreTrouble {
    enum class Kind {
        None,
        // The saved values could not be read, so the board started afresh; `reason` says why.
        Unreadable,
        // The file is a link to `reason`, which does not exist.
        DanglingLink,
        // Something other than a file is where the file belongs.
        IsAFolder,
        NotAFile,
        // Saving failed: `place` is the folder for these two, the file for the last.
        FolderNotWritable,
        FolderMissing,
        DiskFull,
        WriteFailed,
    };
    Kind kind = Kind::None;
    QString place;
    QString reason;

    bool operator==(const StoreTrouble&) const = default;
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

    // Nothing while every value is on disk or on its way there. A store that keeps its values
    // elsewhere has no troubles.
    virtual StoreTrouble trouble() const { return {}; }
    // `changed` is called on the GUI thread whenever trouble() changes; one watcher at a time.
    virtual void watchTrouble(std::function<void()> changed) { (void)changed; }
};

class PreferencesStoreProvider {
  public:
    virtual ~PreferencesStoreProvider() = default;
    // The first request loads every saved value; later ones give the same store at once.
    virtual QCoro::Task<PreferencesStore*> obtainStore() = 0;
};

} // namespace velkin
