#pragma once

#include "engine/clip.h"
#include "engine/clip_cache.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velkin::engine {

// The clip a streamed voice of `path` at `outputRate` switches to: the same samples at the
// same loop positions as the stream made them. Throws LoadError when the file cannot give
// them: damaged past its header, changed, or not as long as its header says (a voice of it
// then streams for good).
std::shared_ptr<const Clip> buildClip(const std::string& path, int outputRate,
                                      std::size_t loopFrames,
                                      const std::atomic<bool>* cancel = nullptr);

// Builds clips for streamed voices on a thread of its own, one file at a time and below
// the priority of the rest of the program: a voice streams meanwhile, so nothing waits on
// a build. Voices of one file share one build and the cached clip. Any thread.
class ClipBuilder {
  public:
    ClipBuilder(ClipCache& cache, int outputRate);
    // Stops at once: builds not finished are dropped.
    ~ClipBuilder();
    ClipBuilder(const ClipBuilder&) = delete;
    ClipBuilder& operator=(const ClipBuilder&) = delete;

    // Hands the clip of `path` to `handoff` once it is built, at once when the cache holds
    // it. A handoff whose voice is gone by then gets nothing, and a build that nobody waits
    // for any more is skipped.
    void request(const std::string& path, std::size_t loopFrames,
                 const std::shared_ptr<ClipHandoff>& handoff);
    // Until nothing is queued or being built (tests and benchmarks).
    void waitUntilIdle();

  private:
    struct Job {
        std::string path;
        std::size_t loopFrames;
        std::vector<std::weak_ptr<ClipHandoff>> waiting;
    };

    void run();
    std::shared_ptr<const Clip> buildShared(const std::string& path, std::size_t loopFrames);

    ClipCache& cache_;
    int outputRate_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // The front one is being built while busy_.
    std::list<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

} // namespace velkin::engine
