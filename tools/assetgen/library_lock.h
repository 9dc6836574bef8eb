#pragma once

#include <mutex>

namespace velkin::assetgen {

// The audio encoders and decoders are not documented as safe to run on several threads at once
// (the MP3 encoder refills shared tables whenever an encoder starts), so their calls take turns.
// The synthesis, most of the work, still runs in parallel.
std::mutex& libraryLock();

} // namespace velkin::assetgen
