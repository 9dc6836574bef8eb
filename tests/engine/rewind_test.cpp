// A long output queue is rewritten after a control call: the mixer goes back to a mark and
// renders again. What it renders must be exactly what it would have rendered had the call
// come at that mark, or the rewritten stretch would click where it joins what is heard.
#include "engine/mixer.h"
#include "engine/streamed_source.h"
#include "sound_fixtures.h"
#include "test_sources.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace velkin::engine {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kMark = MixerHistory::kMarkFrames;

// A different value at every frame of a 997-frame loop, so that a source read from the wrong
// place shows; goes back as far as asked.
class LoopPositionSource : public VoiceSource {
  public:
    explicit LoopPositionSource(float level) : level_(level) {}
    void read(float* stereo, std::size_t frames) noexcept override {
        for (std::size_t i = 0; i < frames; ++i, position_ = (position_ + 1) % kLoop) {
            stereo[2 * i] = level_ * static_cast<float>(position_) / kLoop;
            stereo[2 * i + 1] = -stereo[2 * i];
        }
    }
    bool canRewind(std::size_t) const noexcept override { return true; }
    void rewind(std::size_t frames) noexcept override {
        position_ = (position_ + kLoop - frames % kLoop) % kLoop;
    }
    std::size_t ownMemoryBytes() const override { return sizeof(*this); }

  private:
    static constexpr std::size_t kLoop = 997;
    float level_;
    std::size_t position_ = 0;
};

std::unique_ptr<VoiceSource> looping(float level) {
    return std::make_unique<LoopPositionSource>(level);
}

MixerConfig rewindable() {
    MixerConfig config;
    config.sampleRate = kRate;
    config.rewindable = true;
    return config;
}

std::vector<float> render(Mixer& mixer, std::size_t frames, std::size_t block) {
    std::vector<float> out(2 * frames);
    for (std::size_t done = 0; done < frames; done += block) {
        mixer.render(out.data() + 2 * done, std::min(block, frames - done));
    }
    return out;
}

// Three voices, one of them paused; `change` acts on them (and may add one).
struct Board {
    Mixer mixer{rewindable()};
    std::vector<Voice*> voices;
    Board() {
        voices.push_back(mixer.add(looping(0.5f), 0.8f, true));
        voices.push_back(mixer.add(looping(0.3f), 0.4f, false));
        voices.push_back(mixer.add(looping(0.9f), 1.0f, true));
    }
};

std::vector<float> render(Board& board, std::size_t frames, std::size_t block) {
    return render(board.mixer, frames, block);
}

struct Rewrite {
    const char* name;
    std::function<void(Board&)> change;
    std::size_t renderedBefore; // frames rendered before the call
    std::size_t askedBack;      // how far back the output asks to rewrite
    std::size_t block;          // the output's write size
};

void PrintTo(const Rewrite& rewrite, std::ostream* out) {
    *out << rewrite.name;
}

class RewoundMixer : public ::testing::TestWithParam<Rewrite> {};

TEST_P(RewoundMixer, RendersWhatItWouldHaveHadTheCallComeAtTheMark) {
    const Rewrite& rewrite = GetParam();
    Board late;
    render(late, rewrite.renderedBefore, rewrite.block);
    rewrite.change(late);
    const std::size_t back = late.mixer.rewind(rewrite.askedBack);
    ASSERT_GT(back, 0u);
    ASSERT_LE(back, rewrite.askedBack);
    const std::size_t mark = rewrite.renderedBefore - back;
    EXPECT_EQ(mark % kMark, 0u);
    const std::vector<float> rewritten = render(late.mixer, back + 3000, rewrite.block);

    Board onTime;
    const std::vector<float> before = render(onTime.mixer, mark, rewrite.block);
    rewrite.change(onTime);
    const std::vector<float> expected = render(onTime.mixer, back + 3000, rewrite.block);
    EXPECT_EQ(rewritten, expected);
    // The rewritten stretch changes what is heard.
    Board unchanged;
    render(unchanged.mixer, mark, rewrite.block);
    EXPECT_NE(render(unchanged.mixer, back + 3000, rewrite.block), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RewoundMixer,
    ::testing::Values(
        Rewrite{"VolumeChange", [](Board& b) { b.mixer.setGain(b.voices[0], 0.1f); }, 20000, 9000,
                4096},
        Rewrite{"Pause", [](Board& b) { b.mixer.setPlaying(b.voices[2], false); }, 20000, 9000,
                441},
        Rewrite{"Play", [](Board& b) { b.mixer.setPlaying(b.voices[1], true); }, 20000, 9000, 1024},
        Rewrite{"Remove", [](Board& b) { b.mixer.remove(b.voices[0]); }, 20000, 9000, 333},
        Rewrite{"MasterGain", [](Board& b) { b.mixer.setMasterGain(0.3f); }, 20000, 9000, 1024},
        Rewrite{"Fade", [](Board& b) { b.mixer.fadeTo(0.0f, 30000); }, 20000, 9000, 441},
        Rewrite{"Add", [](Board& b) { b.voices.push_back(b.mixer.add(looping(0.7f), 1.f, true)); },
                20000, 9000, 4096},
        // Just after a mark: nothing to go back to but that mark.
        Rewrite{"ShortReach", [](Board& b) { b.mixer.setGain(b.voices[2], 0.0f); }, 3 * kMark + 100,
                150, 100},
        // Further than the history: back to its oldest mark.
        Rewrite{"BeyondHistory", [](Board& b) { b.mixer.setGain(b.voices[2], 0.3f); },
                3 * MixerHistory::kFrames, 2 * MixerHistory::kFrames, 4096}),
    [](const auto& info) { return std::string(info.param.name); });

// A fade the audio thread has already taken in: a rewind to before it takes it in again at
// the mark, and a rewind into it carries on along the same line.
TEST(RewoundMixer, TakesAFadeInAgainOrCarriesItOn) {
    for (const std::size_t askedBack : {9000u, 2000u}) {
        Board late;
        render(late, 20000, 1000);
        late.mixer.fadeTo(0.0f, 30000);
        render(late, 3000, 1000);
        const std::size_t back = late.mixer.rewind(askedBack);
        ASSERT_GT(back, 0u);
        const std::size_t mark = 23000 - back;
        const std::vector<float> rewritten = render(late.mixer, back + 5000, 1000);

        Board expected;
        if (mark < 20000) {
            render(expected, mark, 1000);
            expected.mixer.fadeTo(0.0f, 30000);
        } else {
            render(expected, 20000, 1000);
            expected.mixer.fadeTo(0.0f, 30000);
            render(expected, mark - 20000, 1000);
        }
        EXPECT_EQ(rewritten, render(expected, back + 5000, 1000)) << "asked back " << askedBack;
    }
}

TEST(RewoundMixer, GoesBackOnlyToMarksItStillHas) {
    Mixer mixer(rewindable());
    mixer.add(looping(0.5f), 1.0f, true);
    std::vector<float> out(2 * 3 * MixerHistory::kFrames);
    mixer.render(out.data(), 3 * MixerHistory::kFrames);
    EXPECT_EQ(mixer.rewind(10 * MixerHistory::kFrames), MixerHistory::kFrames - kMark);
    EXPECT_EQ(mixer.rewind(kMark - 1), 0u) << "no mark within reach";

    mixer.render(out.data(), 5000);
    mixer.forgetHistory();
    mixer.render(out.data(), 5000);
    const std::size_t back = mixer.rewind(MixerHistory::kFrames);
    EXPECT_LE(back, 5000u) << "went back into what an earlier stream played";
    EXPECT_GT(back, 0u);

    Mixer plain;
    plain.add(looping(0.5f), 1.0f, true);
    plain.render(out.data(), 20000);
    EXPECT_EQ(plain.rewind(10000), 0u);
}

// A voice whose source cannot go back holds the whole mix where it is: the output then
// leaves its queue as it is, and the next render carries straight on.
TEST(RewoundMixer, StaysPutWhenAVoiceCannotGoBack) {
    const auto run = [](bool askToRewind) {
        Mixer mixer(rewindable());
        mixer.add(looping(0.5f), 1.0f, true);
        mixer.add(std::make_unique<testing::SineSource>(0.3f, 0.01), 1.0f, true);
        std::vector<float> out = render(mixer, 20000, 1000);
        if (askToRewind) {
            EXPECT_EQ(mixer.rewind(9000), 0u);
        }
        return render(mixer, 5000, 1000);
    };
    EXPECT_EQ(run(true), run(false));
}

TEST(RewoundMixer, KeepsARemovedVoiceWhileARewindCouldReachItsFade) {
    for (const bool keepsHistory : {true, false}) {
        MixerConfig config = rewindable();
        config.rewindable = keepsHistory;
        Mixer mixer(config);
        Voice* voice = mixer.add(looping(0.5f), 1.0f, true);
        render(mixer, 5000, 1000);
        mixer.remove(voice);
        render(mixer, 2000, 1000);
        EXPECT_EQ(mixer.takeDropped().size(), keepsHistory ? 0u : 1u);
        if (keepsHistory) {
            render(mixer, MixerHistory::kFrames + kMark, 1000);
            EXPECT_EQ(mixer.takeDropped().size(), 1u);
        }
    }
}

// A sine that fits its loop, so that it never steps: any step in what is played is a join.
class SineLoopSource : public VoiceSource {
  public:
    void read(float* stereo, std::size_t frames) noexcept override {
        for (std::size_t i = 0; i < frames; ++i, position_ = (position_ + 1) % kLoop) {
            stereo[2 * i] = stereo[2 * i + 1] = kAmplitude * valueAt(position_);
        }
    }
    bool canRewind(std::size_t) const noexcept override { return true; }
    void rewind(std::size_t frames) noexcept override {
        position_ = (position_ + kLoop - frames % kLoop) % kLoop;
    }
    std::size_t ownMemoryBytes() const override { return sizeof(*this); }
    static float largestOwnStep() { return kAmplitude * 2.0f * 3.14159265f * kCycles / kLoop; }

  private:
    static constexpr std::size_t kLoop = 4800;
    static constexpr int kCycles = 10;
    static constexpr float kAmplitude = 0.5f;
    static float valueAt(std::size_t position) {
        return static_cast<float>(std::sin(2.0 * 3.141592653589793 * kCycles * position / kLoop));
    }
    std::size_t position_ = 0;
};

// What the sound server does with the stream: plays on at its own pace, asks for more as the
// queue runs down, and takes a write at a negative offset in place of what was queued there.
class ServerQueue {
  public:
    explicit ServerQueue(Mixer& mixer) : mixer_(mixer) {}
    std::size_t played() const { return played_; }
    std::size_t written() const { return written_; }
    void play(std::size_t frames, std::size_t queueFrames, std::size_t request) {
        played_ += frames;
        while (written_ < played_ + queueFrames) {
            writeAt(written_, request);
            written_ += request;
        }
    }
    // As the output does after a call: from shortly after what is heard to the queue's end.
    void rewriteFrom(std::size_t from) {
        const std::size_t back = mixer_.rewind(written_ - from);
        writeAt(written_ - back, back);
    }
    const std::vector<float>& stream() const { return stream_; }

  private:
    void writeAt(std::size_t at, std::size_t frames) {
        stream_.resize(std::max(stream_.size(), 2 * (at + frames)));
        mixer_.render(stream_.data() + 2 * at, frames);
    }
    Mixer& mixer_;
    std::vector<float> stream_;
    std::size_t played_ = 0;
    std::size_t written_ = 0;
};

TEST(RewrittenQueue, PlaysEveryCallWithoutAJoinThatSteps) {
    Mixer mixer(rewindable());
    Voice* voice = mixer.add(std::make_unique<SineLoopSource>(), 1.0f, true);
    ServerQueue server(mixer);
    constexpr std::size_t kQueue = 19200; // 400 ms
    constexpr std::size_t kTick = 480;    // 10 ms
    std::mt19937 random(5);
    int calls = 0;
    int nextCall = 0;
    for (int tick = 0; tick < 3000; ++tick) {
        server.play(kTick, kQueue, 2400 + random() % 2400);
        if (tick != nextCall) {
            continue;
        }
        // Some calls come while the last one's glide has yet to end where the rewrite begins.
        nextCall = tick + 1 + static_cast<int>(random() % 8);
        // Volume changes mostly, now and then a pause or a resume.
        if (calls % 5 == 4) {
            mixer.setPlaying(voice, calls % 10 == 4 ? false : true);
        } else {
            mixer.setGain(voice, calls % 2 == 0 ? 0.2f : 1.0f);
        }
        ++calls;
        server.rewriteFrom(server.played() + 1440 + random() % 960);
    }
    const std::vector<float>& heard = server.stream();
    const std::size_t end = 2 * server.played();
    float largest = 0.0f;
    for (std::size_t i = 2; i < end; ++i) {
        largest = std::max(largest, std::fabs(heard[i] - heard[i - 2]));
    }
    EXPECT_LE(largest, SineLoopSource::largestOwnStep() * 1.02f + 0.5f / 480);
    // The calls were heard: the level moves between the two volumes and silence.
    float quietest = 1.0f;
    float loudest = 0.0f;
    for (std::size_t from = 0; from + 9600 < end; from += 9600) {
        float peak = 0.0f;
        for (std::size_t i = from; i < from + 9600; ++i) {
            peak = std::max(peak, std::fabs(heard[i]));
        }
        quietest = std::min(quietest, peak);
        loudest = std::max(loudest, peak);
    }
    EXPECT_LT(quietest, 0.12f);
    EXPECT_GT(loudest, 0.45f);
}

// The ring a streamed voice plays from keeps what it gave, so that a rewind reads it again.
TEST(RewoundStream, ReadsTheSameFramesAgain) {
    const auto folder = std::filesystem::temp_directory_path() / "velkin-rewind-test";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "loop.wav").string();
    testing::writeSound(path, testing::formatFor("wav"), kRate, 30000,
                        testing::periodicSines(30000));
    StreamedSource source(SoundFile(path), kRate, 8000, StreamedSource::Handover::Never, 6000);
    std::vector<float> first(2 * 5000);
    std::vector<float> again(2 * 5000);
    for (int pass = 0; pass < 20; ++pass) {
        source.refill();
        source.read(first.data(), 5000);
        ASSERT_TRUE(source.canRewind(5000));
        ASSERT_FALSE(source.canRewind(6001));
        source.rewind(5000);
        source.read(again.data(), 5000);
        ASSERT_EQ(first, again) << "pass " << pass;
    }
    EXPECT_EQ(source.underrunFrames(), 0u);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace velkin::engine
