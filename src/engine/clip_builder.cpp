#include "engine/clip_builder.h"

#include "engine/freed_memory.h"
#include "engine/load_error.h"
#include "engine/loop_producer.h"

#include <algorithm>
#ifdef __linux__
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace velkin::engine {

namespace {

// A build competes with the window being made at start-up, and nothing waits for it.
void yieldToTheRestOfTheProgram() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "velkin-clips");
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

// Copies the produced frames of `chunk`, numbered from `from`, that fall in [keepFrom,
// keepTo) to their loop positions in the clip.
void place(Clip& clip, const std::vector<std::int16_t>& chunk, std::size_t from,
           std::size_t keepFrom, std::size_t keepTo) {
    const auto width = static_cast<std::size_t>(clip.channels);
    const std::size_t count = chunk.size() / width;
    const std::size_t first = std::clamp(keepFrom, from, from + count);
    const std::size_t last = std::clamp(keepTo, from, from + count);
    for (std::size_t index = first; index < last;) {
        const std::size_t position = index % clip.frames;
        const std::size_t n = std::min(last - index, clip.frames - position);
        std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>((index - from) * width), n * width,
                    clip.samples.begin() + static_cast<std::ptrdiff_t>(position * width));
        index += n;
    }
}

bool anyoneWaits(const std::vector<std::weak_ptr<ClipHandoff>>& waiting) {
    return std::any_of(waiting.begin(), waiting.end(),
                       [](const auto& handoff) { return !handoff.expired(); });
}

} // namespace

std::shared_ptr<const Clip> buildClip(const std::string& path, int outputRate,
                                      std::size_t loopFrames, const std::atomic<bool>* cancel) {
    LoopProducer producer(SoundFile(path), outputRate);
    if (loopFrames == 0 || producer.loopFrames() != loopFrames) {
        throw LoadError(path, "changed since it was opened");
    }
    auto clip = std::make_shared<Clip>();
    clip->channels = producer.channels();
    clip->frames = loopFrames;
    clip->samples.resize(loopFrames * static_cast<std::size_t>(clip->channels));
    // One whole pass, taken where the producer has settled: the positions a stream reaches
    // first come from the second time round.
    const std::size_t keepFrom = producer.unsettledFrames();
    const std::size_t keepTo = keepFrom + loopFrames;
    std::vector<std::int16_t> chunk;
    std::size_t produced = 0;
    while (produced < keepTo || producer.fileFramesRead() == 0) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            throw LoadError(path, "not needed any more");
        }
        producer.produce(chunk);
        place(*clip, chunk, produced, keepFrom, keepTo);
        produced += chunk.size() / static_cast<std::size_t>(clip->channels);
    }
    if (producer.firstPassDamaged()) {
        throw LoadError(path, "cannot be decoded: damaged or truncated");
    }
    if (producer.fileFramesRead() != static_cast<std::size_t>(producer.declaredFrames())) {
        throw LoadError(path, "decodes to another length than its header says");
    }
    clip->map = LoopMap(*clip, outputRate);
    return clip;
}

ClipBuilder::ClipBuilder(ClipCache& cache, int outputRate)
    : cache_(cache), outputRate_(outputRate), thread_([this] { run(); }) {}

ClipBuilder::~ClipBuilder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cancelled_ = true;
    wake_.notify_all();
    thread_.join();
}

void ClipBuilder::request(const std::string& path, std::size_t loopFrames,
                          const std::shared_ptr<ClipHandoff>& handoff) {
    std::unique_lock lock(mutex_);
    // Looked up under the lock: a build shares its clip before it leaves the queue, so a
    // request sees either the clip or the job.
    if (auto clip = cache_.find(path)) {
        lock.unlock();
        handoff->offer(std::move(clip));
        return;
    }
    const auto job = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& queued) {
        return queued.path == path && queued.loopFrames == loopFrames;
    });
    if (job != jobs_.end()) {
        job->waiting.push_back(handoff);
        return;
    }
    jobs_.push_back(Job{path, loopFrames, {handoff}});
    wake_.notify_all();
}

void ClipBuilder::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

std::shared_ptr<const Clip> ClipBuilder::buildShared(const std::string& path,
                                                     std::size_t loopFrames) {
    try {
        return cache_.share(path, buildClip(path, outputRate_, loopFrames, &cancelled_));
    } catch (const std::exception&) {
        // The voices keep streaming: they play the file as well as it can be played.
        return nullptr;
    }
}

void ClipBuilder::run() {
    yieldToTheRestOfTheProgram();
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
            return;
        }
        std::shared_ptr<const Clip> clip;
        // The front job stays queued while it builds, so that requests for it join it.
        if (anyoneWaits(jobs_.front().waiting)) {
            busy_ = true;
            const std::string path = jobs_.front().path;
            const std::size_t loopFrames = jobs_.front().loopFrames;
            lock.unlock();
            clip = buildShared(path, loopFrames);
            lock.lock();
        }
        const std::vector<std::weak_ptr<ClipHandoff>> waiting = std::move(jobs_.front().waiting);
        jobs_.pop_front();
        const bool drained = jobs_.empty();
        lock.unlock();
        if (clip != nullptr) {
            for (const auto& weak : waiting) {
                if (auto handoff = weak.lock()) {
                    handoff->offer(clip);
                }
            }
            clip.reset();
            if (drained) {
                returnFreedMemory();
            }
        }
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

} // namespace velkin::engine
