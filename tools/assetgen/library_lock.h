#pragma once

#include <mutex>

namespace velkin::assetgen {

// The encoders, decoders and the image writer are not documented as safe to run on several
// threads at once, and a run in a few dozen once aborted with a corrupted heap while they
// overlapped; so their calls take turns. The synthesis, most of the work, still runs in parallel.
std::mutex& libraryLock();

} // namespace velkin::assetgen
