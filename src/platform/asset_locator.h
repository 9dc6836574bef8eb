#pragma once

#include <QString>

namespace velkin {

// The folder that holds "assets/": beside the executable, or ../share/velkin-mixer/ when
// installed. Asset paths in the catalog are relative to it.
QString assetBaseDir();

// An absolute file path for a relative asset path such as "assets/audio/wind.wav".
// Refuses anything that could leave the base folder (absolute paths, "..").
QString resolveAssetPath(const QString& baseDir, const QString& assetPath);

} // namespace velkin
