#pragma once

#include <cstdint>
#include <filesystem>

namespace velkin::assetgen {

// libsndfile seeds each Ogg stream's serial number from the clock; rewriting it (and each
// page's checksum) keeps generated Ogg files identical from one build to the next.
void setOggSerial(const std::filesystem::path& path, std::uint32_t serial);

} // namespace velkin::assetgen
