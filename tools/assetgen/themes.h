#pragma once

#include <filesystem>
#include <string_view>

namespace velkin::assetgen {

inline constexpr int themeWidth = 1080;
inline constexpr int themeHeight = 1920;

// Draws the background named by `image` (a board theme's file name) and saves it as PNG.
void writeTheme(std::string_view image, const std::filesystem::path& path);

} // namespace velkin::assetgen
