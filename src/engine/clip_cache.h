#pragma once

#include "clip.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velkin::engine {

// Decoded clips by file path, shared by every voice that plays the same file. The cache
// holds them weakly: a clip is freed once the last voice playing it is gone.
class ClipCache {
  public:
    using Loader = std::function<std::shared_ptr<const Clip>(const std::string&)>;

    explicit ClipCache(Loader loader) : loader_(std::move(loader)) {}

    // Any thread. Decodes only when no live clip exists for the path.
    std::shared_ptr<const Clip> get(const std::string& path);

    std::size_t liveClips() const;
    std::size_t memoryBytes() const;

  private:
    void forgetExpired() const;

    Loader loader_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::weak_ptr<const Clip>> clips_;
};

} // namespace velkin::engine
