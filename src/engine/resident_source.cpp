/*
 * Both calls share one clip and one position, so a rewind moves where the next read starts.
 */
#include "resident_source.h"

namespace velkin::engine {

void ResidentSource::read(float* stereo, std::size_t frames) noexcept {
    readLoop(*clip_, position_, stereo, frames);
}

void ResidentSource::rewind(std::size_t frames) noexcept {
    position_ = loopPositionBefore(*clip_, position_, frames);
}

} // namespace velkin::engine
