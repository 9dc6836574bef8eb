#pragma once

#include "dsp.h"

#include <filesystem>

namespace velkin::assetgen {

// An MPEG-1 Layer III frame holds 1152 frames of audio; a loop a whole number of frames long
// keeps every repeat of it on the same frame grid.
inline constexpr std::size_t mp3LoopQuantum = 1152;

// Writes `loop` as an MP3 file that decodes to exactly the loop's frames, from its first, and
// wraps from its end to its start as smoothly as it plays anywhere inside.
//
// A file encoded on its own is a stretch with two edges: the encoder meets silence before the
// first frame and after the last, so the decoded wrap steps by the coding error on either side.
// Instead the loop is encoded twice in a row, without the bit reservoir so that every frame
// stands on its own, and the file holds the frames of the second pass, led in by a copy of
// its own last frame. A decoder that wraps from the end to the start so hears the same frame
// lead into the first on both occasions. The encoder delay in the LAME header makes decoders
// skip the lead-in frame.
void writeMp3Loop(const std::filesystem::path& path, const Stereo& loop, double sampleRate);

} // namespace velkin::assetgen
