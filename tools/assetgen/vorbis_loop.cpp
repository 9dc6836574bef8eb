#include "vorbis_loop.h"

#include "library_lock.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <ogg/ogg.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace velkin::assetgen {

namespace {

// Vorbis quality 4: transparent for these textures at about 130 kbit/s.
constexpr float quality = 0.4f;
// Fixed, so that the same loop always gives the same bytes.
constexpr int oggSerial = 0x56454C4B;
constexpr std::size_t chunkFrames = 4096;
// How many times the loop is encoded in a row before giving up on finding a match.
constexpr std::size_t mostPasses = 4;
// Encoded past the last pass, so the encoder's blocks there are shaped by the loop going on.
constexpr std::size_t lookAheadFrames = 16384;

struct Packet {
    std::vector<unsigned char> bytes;
    long blockSize;
    long long end; // frames decoded once this packet is in
};

// The encoder and decoder state of one libvorbis encoding, released in reverse order.
class Encoder {
  public:
    explicit Encoder(double sampleRate) {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
        if (vorbis_encode_init_vbr(&info_, 2, static_cast<long>(sampleRate), quality) != 0) {
            throw std::runtime_error("the Vorbis encoder refused its settings");
        }
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        ogg_packet id, comments, codebooks;
        vorbis_analysis_headerout(&dsp_, &comment_, &id, &comments, &codebooks);
        for (const ogg_packet* p : {&id, &comments, &codebooks}) {
            headers_.emplace_back(p->packet, p->packet + p->bytes);
        }
    }
    ~Encoder() {
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    const std::vector<std::vector<unsigned char>>& headers() const { return headers_; }

    // Encodes `frames` of the loop going round; `blockSize` tells each packet's size.
    template <typename BlockSize>
    std::vector<Packet> encode(const Stereo& loop, std::size_t frames, BlockSize blockSize) {
        std::vector<Packet> packets;
        long previous = 0;
        long long end = 0;
        auto collect = [&] {
            while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
                vorbis_analysis(&block_, nullptr);
                vorbis_bitrate_addblock(&block_);
                ogg_packet p;
                while (vorbis_bitrate_flushpacket(&dsp_, &p) == 1) {
                    const long size = blockSize(p);
                    // Each block completes the frames between its centre and the one before.
                    end += previous == 0 ? 0 : (previous + size) / 4;
                    previous = size;
                    packets.push_back({{p.packet, p.packet + p.bytes}, size, end});
                }
            }
        };
        const std::size_t n = loop.frames();
        for (std::size_t at = 0; at < frames; at += chunkFrames) {
            const std::size_t count = std::min(chunkFrames, frames - at);
            float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(count));
            for (std::size_t k = 0; k < count; ++k) {
                buffer[0][k] = loop.l[(at + k) % n];
                buffer[1][k] = loop.r[(at + k) % n];
            }
            vorbis_analysis_wrote(&dsp_, static_cast<int>(count));
            collect();
        }
        vorbis_analysis_wrote(&dsp_, 0);
        collect();
        return packets;
    }

  private:
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    std::vector<std::vector<unsigned char>> headers_;
};

// The decoder's view of the stream set up by the headers, to tell each packet's block size.
class HeaderInfo {
  public:
    explicit HeaderInfo(const std::vector<std::vector<unsigned char>>& headers) {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
        for (std::size_t i = 0; i < headers.size(); ++i) {
            ogg_packet p{};
            p.packet = const_cast<unsigned char*>(headers[i].data());
            p.bytes = static_cast<long>(headers[i].size());
            p.b_o_s = i == 0;
            p.packetno = static_cast<ogg_int64_t>(i);
            if (vorbis_synthesis_headerin(&info_, &comment_, &p) != 0) {
                throw std::runtime_error("the Vorbis encoder wrote a header it cannot read");
            }
        }
    }
    ~HeaderInfo() {
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    HeaderInfo(const HeaderInfo&) = delete;
    HeaderInfo& operator=(const HeaderInfo&) = delete;

    long blockSize(ogg_packet& p) { return vorbis_packet_blocksize(&info_, &p); }

  private:
    vorbis_info info_;
    vorbis_comment comment_;
};

struct Cut {
    std::size_t first; // the packet that only primes the decoder
    std::size_t last;
};

// The pair of identical packets one loop (`period` frames) apart whose first ends nearest to
// `origin`. Decoding a packet needs only the one before it, so a file that starts with the first
// of them (which only primes the decoder) and ends with the second decodes to the stream
// between them, and wraps from its end to its start just as the stream went on from the first.
std::optional<Cut> findCut(const std::vector<Packet>& packets, std::size_t period,
                           long long origin) {
    std::map<long long, std::size_t> byEnd;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        byEnd.emplace(packets[i].end, i);
    }
    std::optional<Cut> best;
    auto distance = [&](const Cut& c) { return std::llabs(packets[c.first].end - origin); };
    for (std::size_t a = 1; a < packets.size(); ++a) {
        const auto b = byEnd.find(packets[a].end + static_cast<long long>(period));
        if (b == byEnd.end() || packets[a].bytes != packets[b->second].bytes) {
            continue;
        }
        const Cut cut{a, b->second};
        if (!best || distance(cut) < distance(*best)) {
            best = cut;
        }
    }
    return best;
}

void writePage(std::ofstream& out, const ogg_page& page) {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
}

void writeStream(const std::filesystem::path& path,
                 const std::vector<std::vector<unsigned char>>& headers,
                 const std::vector<Packet>& packets, Cut cut) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, oggSerial);
    std::unique_ptr<ogg_stream_state, int (*)(ogg_stream_state*)> release(&stream,
                                                                          ogg_stream_clear);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ogg_page page;
    ogg_int64_t number = 0;
    for (const auto& h : headers) {
        ogg_packet p{};
        p.packet = const_cast<unsigned char*>(h.data());
        p.bytes = static_cast<long>(h.size());
        p.b_o_s = number == 0;
        p.packetno = number++;
        ogg_stream_packetin(&stream, &p);
    }
    // Audio starts on a page of its own.
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage(out, page);
    }
    const long long origin = packets[cut.first].end;
    for (std::size_t i = cut.first; i <= cut.last; ++i) {
        ogg_packet p{};
        p.packet = const_cast<unsigned char*>(packets[i].bytes.data());
        p.bytes = static_cast<long>(packets[i].bytes.size());
        p.packetno = number++;
        p.granulepos = packets[i].end - origin;
        p.e_o_s = i == cut.last;
        ogg_stream_packetin(&stream, &p);
        while (ogg_stream_pageout(&stream, &page) != 0) {
            writePage(out, page);
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage(out, page);
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

std::size_t writeVorbisLoop(const std::filesystem::path& path, const Stereo& loop,
                            double sampleRate) {
    const std::size_t n = loop.frames();
    if (n % vorbisLoopQuantum != 0) {
        throw std::invalid_argument("a Vorbis loop must be a whole number of long-block steps");
    }
    const std::lock_guard hold(libraryLock());
    // The first pass brings the encoder into step with the loop; the file is cut from the
    // passes after it, as near the start of the loop as the encoder's blocks allow.
    for (std::size_t passes = 2; passes <= mostPasses; ++passes) {
        Encoder encoder(sampleRate);
        HeaderInfo header(encoder.headers());
        const auto packets = encoder.encode(loop, passes * n + lookAheadFrames,
                                            [&](ogg_packet& p) { return header.blockSize(p); });
        const auto origin = static_cast<long long>((passes - 1) * n);
        if (const auto cut = findCut(packets, n, origin)) {
            writeStream(path, encoder.headers(), packets, *cut);
            const auto start =
                static_cast<long long>(packets[cut->first].end) % static_cast<long long>(n);
            return static_cast<std::size_t>(start);
        }
    }
    throw std::runtime_error(path.string() + ": the Vorbis encoding never repeats with the loop");
}

} // namespace velkin::assetgen
