#pragma once

// The preferences file on disk: reading it at start, replacing it durably.

#include "platform/failure.h"
#include "platform/preferences_store.h"
#include "store/file_calls.h"
#include "store/native_path.h"

#include <QByteArray>
#include <QJsonObject>
#include <atomic>
#include <optional>

namespace velkin {

// The values of a file's content: nothing unless it is strict JSON (RFC 8259) whose top
// level is an object.
std::optional<QJsonObject> parsePreferences(const QByteArray& content);

// What PreferencesFile::save writes for `values`.
QByteArray preferencesFileContent(const QJsonObject& values);

// A file write that failed, with what the person at the window is told.
class SaveError : public PlatformError {
  public:
    SaveError(const std::string& message, StoreTrouble trouble)
        : PlatformError(message), trouble_(std::move(trouble)) {}
    const StoreTrouble& trouble() const { return trouble_; }

  private:
    StoreTrouble trouble_;
};

struct LoadedPreferences {
    // Empty on a first start, and when the file could not be used.
    QJsonObject values;
    // Why the saved values could not be used, when the person should know.
    StoreTrouble trouble;
};

// The file at `path`. A link there is followed: the file it names is read, replaced and
// moved aside, and the link stays. Nothing at the path stops a start or hangs it.
class PreferencesFile {
  public:
    explicit PreferencesFile(NativePath path, FileCalls calls = {});

    const NativePath& path() const { return path_; }

    // The saved values; no file is a first start. Only a regular file is opened, so a pipe,
    // socket or device there is never read. A file that cannot be read or parsed is renamed
    // to "<name>.corrupt-<UTC time>", which standard error is told; should that rename fail
    // too, the file stays and is moved aside before a save replaces it. A folder, a pipe, a
    // link to nothing and the like are left where they are. There is no size limit: a board
    // of any size that was saved can be read back.
    LoadedPreferences load();

    // Replaces the file with `values` atomically (a temporary file beside it, written whole,
    // synced and closed, then renamed over it), mode 0600, then syncs the folder so that the
    // rename itself survives a power cut. Every step is checked, so a full or failing disk
    // leaves the old file as it was. Creates our own folder, never a link's. Throws SaveError.
    // Called by one thread at a time.
    void save(const QJsonObject& values);

  private:
    // Nothing when the file could be moved aside; else why it could not be read.
    StoreTrouble setAside(const NativePath& file, const std::string& why, const QString& shownWhy);

    NativePath path_;
    FileCalls calls_;
    // Set by load() before any save, read and cleared by save() on the writer's thread.
    std::atomic<bool> setAsideBeforeSaving_{false};
};

} // namespace velkin
