#include "resident_source.h"

namespace velkin::engine {

void ResidentSource::read(float* stereo, std::size_t frames) noexcept {
    readLoop(*clip_, position_, stereo, frames);
}

} // namespace velkin::engine
