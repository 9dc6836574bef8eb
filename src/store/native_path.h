#pragma once

// File names as the system has them: bytes, which need not be UTF-8. A name that went
// through QString would lose every byte that is not UTF-8 and name another file.

#include <QByteArray>
#include <QString>

namespace velkin {

using NativePath = QByteArray;

// $XDG_CONFIG_HOME/velkin-mixer/preferences.json; $HOME/.config/... when the variable is
// unset, empty or not an absolute path (a relative one is ignored, as the XDG rules say).
NativePath defaultPreferencesPath();

// The folder that holds `path` ("/" for a file at the top; "." for a bare name).
NativePath folderOf(const NativePath& path);

// The file a chain of symbolic links at `path` ends at, whether or not that file exists;
// `path` itself when it is no link. Gives up after 40 links (a loop) and gives the last.
NativePath followLinks(const NativePath& path);

// Where a link points, as it is written; empty when `path` is no link.
NativePath linkTarget(const NativePath& path);

// `path` for a person to read: the home folder as "~", bytes that are not UTF-8 shown as
// replacement characters.
QString displayPath(const NativePath& path);

} // namespace velkin
