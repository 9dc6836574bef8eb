#pragma once

#include "engine/clip.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velkin::engine {

// Decoded clips by file path, shared by every voice that plays the same file. The cache
// holds them weakly: a clip is freed once the last voice playing it is gone. Any thread.
class ClipCache {
  public:
    // The clip of `path` while some voice still holds it; nothing otherwise.
    std::shared_ptr<const Clip> find(const std::string& path) const;
    // Files are decoded outside the cache's lock, so that others load meanwhile; two first
    // requests for one path may both decode. The first clip offered is kept and shared.
    std::shared_ptr<const Clip> share(const std::string& path, std::shared_ptr<const Clip> decoded);

    std::size_t liveClips() const;
    std::size_t memoryBytes() const;

  private:
    void forgetExpired() const;

    mutable std::mutex mutex_;
    mutable std::map<std::string, std::weak_ptr<const Clip>> clips_;
};

} // namespace velkin::engine
