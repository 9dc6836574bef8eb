/*
 * Gives an Ogg file a chosen serial in place: the file is read into memory, walked page by page,
 * patched and written back. pageSize both checks a page and tells the walk where the next one
 * starts.
 */
#include "ogg_serial.h"

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkin::assetgen {

namespace {

constexpr std::size_t headerSize = 27;
constexpr std::size_t serialOffset = 14;
constexpr std::size_t checksumOffset = 22;
constexpr std::size_t segmentCountOffset = 26;

std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 0x80000000U) ? (r << 1) ^ 0x04C11DB7U : (r << 1);
        }
        table[i] = r;
    }
    return table;
}

// Ogg's CRC takes the high bit first, starts at zero and has no final inversion, so the common
// reflected CRC-32 gives other values.
std::uint32_t oggCrc(const unsigned char* data, std::size_t size) {
    static const auto table = crcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ data[i]];
    }
    return crc;
}

void putLittleEndian(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

std::size_t pageSize(const std::vector<unsigned char>& bytes, std::size_t at) {
    if (at + headerSize > bytes.size() ||
        std::string(bytes.begin() + at, bytes.begin() + at + 4) != "OggS") {
        throw std::runtime_error("not an Ogg page");
    }
    const std::size_t segments = bytes[at + segmentCountOffset];
    // A page is its header, one length byte per segment, then the segments' data: two segments of
    // 255 and 10 bytes make 27 + 2 + 265 = 294.
    std::size_t size = headerSize + segments;
    for (std::size_t s = 0; s < segments; ++s) {
        size += bytes[at + headerSize + s];
    }
    if (at + size > bytes.size()) {
        throw std::runtime_error("truncated Ogg page");
    }
    return size;
}

} // namespace

void setOggSerial(const std::filesystem::path& path, std::uint32_t serial) {
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t size = pageSize(bytes, at);
        unsigned char* page = bytes.data() + at;
        putLittleEndian(page + serialOffset, serial);
        // The checksum is taken with its own field zeroed and the new serial already in place, so
        // these steps must keep their order.
        putLittleEndian(page + checksumOffset, 0);
        putLittleEndian(page + checksumOffset, oggCrc(page, size));
        at += size;
    }
    // Opened only once every page has parsed, so a malformed page throws while the file on disk is
    // still untouched.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot rewrite " + path.string());
    }
}

} // namespace velkin::assetgen
