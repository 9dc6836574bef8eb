#pragma once

// The preferences file on disk: where it lives, reading it at start, replacing it durably.

#include <QJsonObject>
#include <QString>

namespace velkin {

// $XDG_CONFIG_HOME/velkin-mixer/preferences.json; ~/.config/... when the variable is unset,
// empty or not an absolute path (a relative one is ignored, as the XDG rules say).
QString defaultPreferencesPath();

// The saved values, or an empty object when there is no file yet. A file that cannot be
// used (not JSON, not an object, unreasonably large) is renamed to
// "<name>.corrupt-<UTC time>" so that nothing is lost, and counts as absent.
// Throws PlatformError when the file exists but cannot be read or moved aside.
QJsonObject loadPreferencesFile(const QString& path);

// Replaces the file with `values` atomically (temporary file, fsync, rename), mode 0600,
// then syncs the folder so that the rename itself survives a power cut. Creates the folder.
// Throws PlatformError naming the file and the reason.
void savePreferencesFile(const QString& path, const QJsonObject& values);

} // namespace velkin
