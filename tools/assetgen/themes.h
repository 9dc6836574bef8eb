#pragma once

#include <filesystem>
#include <string_view>

namespace velkin::assetgen {

inline constexpr int themeWidth = 1080;
inline constexpr int themeHeight = 1920;

// Qt creates its image-format registry on first use, owned by the thread that used it; when that
// is a worker thread that has ended by the time the registry is torn down at exit, the process
// aborts with a corrupted heap. Calling this on the main thread first keeps the registry there.
void prepareImageWriting();

// Draws the background named by `image` (a board theme's file name) and saves it as PNG.
void writeTheme(std::string_view image, const std::filesystem::path& path);

} // namespace velkin::assetgen
