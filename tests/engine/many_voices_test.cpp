// A saved board may hold any number of channels, each a voice: the mixer has no limit, and
// taking voices in or letting them go never allocates or frees on the audio thread.
#include "engine/mixer.h"
#include "eventually.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <thread>

// Sanitizers bring their own allocator; the count is kept only in the plain build.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VELKIN_COUNT_ALLOCATIONS 1
#endif

namespace {
// One thread renders without pause while the test thread adds ten thousand voices, waits until
// each has been read, removes them and collects what the mixer hands back. A per-thread flag marks
// the rendering thread, and the replaced global allocation operators count its calls while that
// flag is set. The tally is read once the thread has been joined.
thread_local bool onAudioThread = false;
std::atomic<long> audioThreadAllocations{0};
} // namespace

#ifdef VELKIN_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
    if (onAudioThread) {
        audioThreadAllocations.fetch_add(1);
    }
    // malloc(0) may return null, which operator new must not, so an empty request asks for one
    // byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    // Deleting null frees nothing and is not counted.
    if (onAudioThread && memory != nullptr) {
        audioThreadAllocations.fetch_add(1);
    }
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    // Forwards to the plain form, so a sized delete is counted once.
    operator delete(memory);
}
#endif

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;

// Remembers that the mixer read from it.
class MarkingSource : public VoiceSource {
  public:
    explicit MarkingSource(std::atomic<int>& readCount) : readCount_(readCount) {}
    void read(float* stereo, std::size_t frames) noexcept override {
        // exchange returns the old value, so only a source's first read counts and the total is
        // the number of different sources read.
        if (!read_.exchange(true)) {
            readCount_.fetch_add(1);
        }
        std::fill(stereo, stereo + 2 * frames, 1e-4f);
    }
    std::size_t ownMemoryBytes() const override { return sizeof(*this); }

  private:
    std::atomic<int>& readCount_;
    std::atomic<bool> read_{false};
};

bool waitUntil(const std::function<bool()>& done) {
    return velkin::testing::eventually(done, 60s, 1ms);
}

// Renders until it goes.
class AudioThread {
  public:
    explicit AudioThread(Mixer& mixer)
        : thread_([this, &mixer] {
              // Set inside the thread, since each thread has its own copy of the flag.
              onAudioThread = true;
              float out[2 * 256];
              while (!stop_.load()) {
                  mixer.render(out, 256);
              }
              // Cleared before the thread winds down, so the count covers the render loop alone.
              onAudioThread = false;
          }) {}
    ~AudioThread() { stop(); }
    void stop() {
        stop_ = true;
        // The test stops the thread itself and the destructor calls this again; the second call
        // finds nothing to join.
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::atomic<bool> stop_{false};
    // Declared after the stop flag, because the thread starts during construction and reads that
    // flag at once.
    std::thread thread_;
};

TEST(ManyVoices, TenThousandArePlayedAndLetGoWhileTheAudioThreadRenders) {
    constexpr int kVoices = 10000;
    Mixer mixer;
    std::atomic<int> readCount{0};
    // Declared after the mixer and the counter, so it is destroyed, and its thread joined, before
    // either of them goes.
    AudioThread audio(mixer);

    std::vector<Voice*> voices;
    for (int i = 0; i < kVoices; ++i) {
        voices.push_back(mixer.add(std::make_unique<MarkingSource>(readCount), 1.0f, true));
    }
    EXPECT_EQ(mixer.liveVoices(), static_cast<std::size_t>(kVoices));
    EXPECT_TRUE(waitUntil([&] { return readCount.load() == kVoices; }))
        << readCount.load() << " of " << kVoices << " voices were ever rendered";

    for (Voice* voice : voices) {
        mixer.remove(voice);
    }
    std::size_t dropped = 0;
    EXPECT_TRUE(waitUntil([&] {
        // Voices come back in batches over several polls, so the condition adds up their sizes.
        dropped += mixer.takeDropped().size();
        return dropped == static_cast<std::size_t>(kVoices);
    })) << dropped
        << " of " << kVoices << " voices came back";
    audio.stop();

    EXPECT_EQ(mixer.liveVoices(), 0u);
    EXPECT_FALSE(mixer.needsRendering());
#ifdef VELKIN_COUNT_ALLOCATIONS
    EXPECT_EQ(audioThreadAllocations.load(), 0) << "allocations or frees on the audio thread";
#endif
}

} // namespace
} // namespace velkin::engine
