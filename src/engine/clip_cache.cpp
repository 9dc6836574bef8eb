/*
 * Maps each path to a weak reference, so a lookup, or a decode that finishes second, yields the
 * clip already in use; expired entries are swept only when the totals are asked for.
 */
#include "engine/clip_cache.h"

namespace velkin::engine {

std::shared_ptr<const Clip> ClipCache::find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto found = clips_.find(path);
    return found == clips_.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const Clip> ClipCache::share(const std::string& path,
                                             std::shared_ptr<const Clip> decoded) {
    std::lock_guard lock(mutex_);
    auto& slot = clips_[path];
    if (auto winner = slot.lock()) {
        return winner;
    }
    slot = decoded;
    return decoded;
}

// The caller must hold mutex_.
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
        // Owners release clips without taking mutex_, so one that survived the sweep may have
        // expired by now.
        if (auto clip = weak.lock()) {
            total += clip->memoryBytes() + sizeof(Clip);
        }
    }
    return total;
}

} // namespace velkin::engine
