#include "clip_cache.h"

namespace velkin::engine {

std::shared_ptr<const Clip> ClipCache::get(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (auto clip = clips_[path].lock()) {
            return clip;
        }
    }
    // Decoded outside the lock so that other files load meanwhile. Two first requests for
    // one path may both decode; the first to finish is kept and shared.
    auto decoded = loader_(path);
    std::lock_guard lock(mutex_);
    auto& slot = clips_[path];
    if (auto winner = slot.lock()) {
        return winner;
    }
    slot = decoded;
    return decoded;
}

void ClipCache::forgetExpired() const {
    std::erase_if(clips_, [](const auto& entry) { return entry.second.expired(); });
}

std::size_t ClipCache::liveClips() const {
    std::lock_guard lock(mutex_);
    forgetExpired();
    return clips_.size();
}

std::size_t ClipCache::memoryBytes() const {
    std::lock_guard lock(mutex_);
    forgetExpired();
    std::size_t total = 0;
    for (const auto& [path, weak] : clips_) {
        if (auto clip = weak.lock()) {
            total += clip->memoryBytes() + sizeof(Clip);
        }
    }
    return total;
}

} // namespace velkin::engine
