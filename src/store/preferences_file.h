#pragma once

// The preferences file on disk: where it lives, reading it at start, replacing it durably.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velkin {

// $XDG_CONFIG_HOME/velkin-mixer/preferences.json; ~/.config/... when the variable is unset,
// empty or not an absolute path (a relative one is ignored, as the XDG rules say).
QString defaultPreferencesPath();

// The values of a file's content: nothing unless it is strict JSON (RFC 8259) whose top
// level is an object.
std::optional<QJsonObject> parsePreferences(const QByteArray& content);

// The saved values, or an empty object when there is no file yet. A file that cannot be
// used (see parsePreferences) is renamed to "<name>.corrupt-<UTC time>" so that nothing is
// lost, and counts as absent. There is no size limit: a board of any size that was saved
// can be read back. Throws PlatformError when the file exists but cannot be read or moved
// aside.
QJsonObject loadPreferencesFile(const QString& path);

// What savePreferencesFile writes for `values`.
QByteArray preferencesFileContent(const QJsonObject& values);

// Replaces the file with `values` atomically (temporary file, fsync, rename), mode 0600,
// then syncs the folder so that the rename itself survives a power cut. Creates the folder.
// Throws PlatformError naming the file and the reason.
void savePreferencesFile(const QString& path, const QJsonObject& values);

} // namespace velkin
