#include "mp3_loop.h"

#include "library_lock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <lame/lame.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkin::assetgen {

namespace {

using Bytes = std::vector<unsigned char>;

// Without the bit reservoir a frame cannot borrow bits from quieter neighbours, so the rate is
// a step above what a reservoir would need.
constexpr int kbitPerSecond = 192;
constexpr std::size_t chunkFrames = 4096;
// Encoded past the second pass, so the encoder sees the loop go on when it shapes its last
// frames.
constexpr std::size_t lookAheadFrames = 4 * mp3LoopQuantum;
// Decoders skip this many frames beyond the encoder delay the header states (the delay of the
// decoder's own filter bank), by the convention LAME and every gapless decoder share.
constexpr long decoderDelay = 529;

struct LameCloser {
    void operator()(lame_global_flags* l) const { lame_close(l); }
};
using Lame = std::unique_ptr<lame_global_flags, LameCloser>;

Lame startEncoder(double sampleRate) {
    Lame lame(lame_init());
    if (!lame) {
        throw std::runtime_error("cannot start the MP3 encoder");
    }
    lame_global_flags* l = lame.get();
    const bool configured = lame_set_in_samplerate(l, static_cast<int>(sampleRate)) == 0 &&
                            lame_set_out_samplerate(l, static_cast<int>(sampleRate)) == 0 &&
                            lame_set_num_channels(l, 2) == 0 && lame_set_VBR(l, vbr_off) == 0 &&
                            lame_set_brate(l, kbitPerSecond) == 0 &&
                            lame_set_disable_reservoir(l, 1) == 0 &&
                            lame_set_bWriteVbrTag(l, 1) == 0 && lame_init_params(l) == 0;
    if (!configured) {
        throw std::runtime_error("the MP3 encoder refused its settings");
    }
    return lame;
}

struct Encoding {
    Bytes stream; // the encoder's output, its first frame a place kept for the LAME header
    Bytes header; // the LAME header it wrote for that stream
};

// `frames` of the loop from `from` onwards, wrapping round it as often as it takes.
Encoding encodeRound(lame_global_flags* lame, const Stereo& loop, std::size_t from,
                     std::size_t frames) {
    Encoding out;
    std::vector<float> left(chunkFrames), right(chunkFrames);
    std::vector<unsigned char> buffer(chunkFrames * 5 / 4 + 7200);
    const std::size_t n = loop.frames();
    for (std::size_t at = 0; at < frames; at += chunkFrames) {
        const std::size_t count = std::min(chunkFrames, frames - at);
        for (std::size_t k = 0; k < count; ++k) {
            left[k] = loop.l[(from + at + k) % n];
            right[k] = loop.r[(from + at + k) % n];
        }
        const int wrote =
            lame_encode_buffer_ieee_float(lame, left.data(), right.data(), static_cast<int>(count),
                                          buffer.data(), static_cast<int>(buffer.size()));
        if (wrote < 0) {
            throw std::runtime_error("the MP3 encoder failed");
        }
        out.stream.insert(out.stream.end(), buffer.begin(), buffer.begin() + wrote);
    }
    const int wrote = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    if (wrote < 0) {
        throw std::runtime_error("the MP3 encoder failed to flush");
    }
    out.stream.insert(out.stream.end(), buffer.begin(), buffer.begin() + wrote);
    out.header.resize(lame_get_lametag_frame(lame, nullptr, 0));
    lame_get_lametag_frame(lame, out.header.data(), out.header.size());
    return out;
}

// One MPEG-1 Layer III frame of the encoded stream.
struct Frame {
    std::size_t offset;
    std::size_t size;
    std::size_t mainData;      // where main data starts, after header, CRC and side information
    std::size_t mainDataBegin; // bytes of this frame's data that sit in earlier frames
};

Frame parseFrame(const Bytes& bytes, std::size_t offset) {
    static constexpr std::array<int, 15> kbits{0,   32,  40,  48,  56,  64,  80, 96,
                                               112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<int, 3> rates{44100, 48000, 32000};
    const unsigned char* h = bytes.data() + offset;
    // Sync, MPEG-1, Layer III; a bit rate and sample rate that are not reserved.
    if (offset + 6 > bytes.size() || h[0] != 0xFF || (h[1] & 0xFE) != 0xFA || (h[2] >> 4) == 0 ||
        (h[2] >> 4) == 15 || ((h[2] >> 2) & 3) == 3) {
        throw std::runtime_error("the MP3 encoder wrote something other than MPEG-1 Layer III");
    }
    const std::size_t sideInfo = (h[1] & 1) == 0 ? 6 : 4; // after the CRC, if there is one
    Frame f{};
    f.offset = offset;
    f.size = static_cast<std::size_t>(144 * kbits[h[2] >> 4] * 1000 / rates[(h[2] >> 2) & 3] +
                                      ((h[2] >> 1) & 1));
    f.mainData = sideInfo + ((h[3] >> 6) == 3 ? 17 : 32);
    f.mainDataBegin = (std::size_t{h[sideInfo]} << 1) | (h[sideInfo + 1] >> 7);
    if (offset + f.size > bytes.size()) {
        throw std::runtime_error("the MP3 encoder wrote a truncated frame");
    }
    return f;
}

std::vector<Frame> parseFrames(const Bytes& bytes) {
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < bytes.size(); at += frames.back().size) {
        frames.push_back(parseFrame(bytes, at));
    }
    return frames;
}

// The fields of the LAME header (an Info frame, the Xing header of a constant bit rate, with
// LAME's extension) this writer rewrites, at offsets from the "Info" tag.
namespace info {
constexpr std::size_t flags = 4;
constexpr std::size_t frameCount = 8;
constexpr std::size_t byteCount = 12;
constexpr std::size_t seekTable = 16;
constexpr std::size_t lame = 120;
constexpr std::size_t delayAndPadding = lame + 21;
constexpr std::size_t musicLength = lame + 28;
constexpr std::size_t musicCrc = lame + 32;
constexpr std::size_t tagCrc = lame + 34;
constexpr unsigned allFields = 0x0F; // frame count, byte count, seek table, quality
} // namespace info

std::uint16_t crc16(const unsigned char* data, std::size_t size) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : (crc >> 1);
        }
    }
    return crc;
}

void putBigEndian(unsigned char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
    }
}

// The LAME header rewritten for `audio`, the file's frames after it: their count and size, a
// seek table, the lead-in frames to skip, and both checksums.
Bytes headerFor(Bytes header, const Bytes& audio, std::size_t frames, long leadInFrames) {
    const std::size_t tag = parseFrame(header, 0).mainData;
    auto has = [&](std::size_t at, std::string_view text) {
        return at + text.size() <= header.size() &&
               std::memcmp(header.data() + at, text.data(), text.size()) == 0;
    };
    if (!has(tag, "Info") || !has(tag + info::lame, "LAME") ||
        header[tag + info::flags + 3] != info::allFields) {
        throw std::runtime_error("the MP3 encoder wrote no LAME header of the expected kind");
    }
    const auto total = static_cast<std::uint32_t>(header.size() + audio.size());
    putBigEndian(&header[tag + info::frameCount], static_cast<std::uint32_t>(frames), 4);
    putBigEndian(&header[tag + info::byteCount], total, 4);
    for (std::size_t i = 0; i < 100; ++i) {
        header[tag + info::seekTable + i] = static_cast<unsigned char>(256 * i / 100);
    }
    // Each a 12-bit count of frames: the skipped lead-in, then none of the last frame.
    const long delay = leadInFrames * static_cast<long>(mp3LoopQuantum) - decoderDelay;
    const long padding = decoderDelay;
    putBigEndian(&header[tag + info::delayAndPadding],
                 static_cast<std::uint32_t>((delay << 12) | padding), 3);
    putBigEndian(&header[tag + info::musicLength], total, 4);
    putBigEndian(&header[tag + info::musicCrc], crc16(audio.data(), audio.size()), 2);
    putBigEndian(&header[tag + info::tagCrc], crc16(header.data(), tag + info::tagCrc), 2);
    return header;
}

Bytes bytesOf(const Bytes& stream, const Frame& f) {
    return {stream.begin() + static_cast<long>(f.offset),
            stream.begin() + static_cast<long>(f.offset + f.size)};
}

} // namespace

void writeMp3Loop(const std::filesystem::path& path, const Stereo& loop, double sampleRate) {
    const std::size_t n = loop.frames();
    if (n % mp3LoopQuantum != 0) {
        throw std::invalid_argument("an MP3 loop must be a whole number of MPEG frames");
    }
    const std::size_t period = n / mp3LoopQuantum;
    Encoding encoded;
    {
        const std::lock_guard hold(libraryLock());
        const Lame lame = startEncoder(sampleRate);
        // Starting the input this far into the loop makes the second pass's first frame
        // decode to the loop's first frame.
        const auto delay = static_cast<std::size_t>(lame_get_encoder_delay(lame.get())) +
                           static_cast<std::size_t>(decoderDelay);
        encoded = encodeRound(lame.get(), loop, delay, 2 * n + lookAheadFrames);
    }
    const auto frames = parseFrames(encoded.stream);
    if (frames.size() < 1 + 2 * period) {
        throw std::runtime_error("the MP3 encoder wrote too few frames");
    }
    const std::vector<Frame> secondPass(frames.begin() + 1 + static_cast<long>(period),
                                        frames.begin() + 1 + static_cast<long>(2 * period));
    Bytes audio = bytesOf(encoded.stream, secondPass.back()); // the lead-in
    for (const Frame& f : secondPass) {
        if (f.mainDataBegin != 0) {
            throw std::logic_error("an MP3 frame leans on the bit reservoir");
        }
        const Bytes bytes = bytesOf(encoded.stream, f);
        audio.insert(audio.end(), bytes.begin(), bytes.end());
    }
    const Bytes header = headerFor(encoded.header, audio, period + 1, 1);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<long>(header.size()));
    out.write(reinterpret_cast<const char*>(audio.data()), static_cast<long>(audio.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace velkin::assetgen
