#pragma once

#include "dsp.h"

#include <filesystem>

namespace velkin::assetgen {

// Vorbis advances by half a long block between long blocks; a loop a whole number of these long
// lets an encoding of the loop repeated fall into step with itself.
inline constexpr std::size_t vorbisLoopQuantum = 1024;

// Writes `loop` as an Ogg Vorbis file that decodes to exactly the loop's frames and wraps from
// its end to its start as smoothly as it plays anywhere inside. Returns the frame of the loop
// the file starts with.
//
// A file encoded on its own is a stretch with two edges: the encoder meets silence before the
// first frame and after the last, so the decoded wrap steps by the coding error on either side.
// Instead the loop is encoded repeated, and the file is cut from that stream between two
// identical packets one loop apart. The first of them only primes the decoder; the last packet
// of the file is the second, so wrapping from the end to the start goes on exactly as the
// stream did.
//
// The file can only start where a packet ends, and where the encoder puts its blocks follows
// the sound's onsets, not the loop's start. libsndfile will not skip frames at the start of an
// Ogg Vorbis stream (it takes a first granule position below the frames decoded as a damaged
// file), so the file starts at the packet end nearest the loop's start instead: usually within
// a few milliseconds of it.
std::size_t writeVorbisLoop(const std::filesystem::path& path, const Stereo& loop,
                            double sampleRate);

} // namespace velkin::assetgen
