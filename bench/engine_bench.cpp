// Audio engine figures: the default board's seven loops mixed offline for a minute (speed,
// share of one core, memory once every voice plays from memory), the same with seven
// ten-minute files, what setSource waits for per format (open, check, first fill), what the
// background build of a clip costs, what keeping clips at the file's own rate would save and
// cost, and the cost of each extra voice.
//
//   engine_bench [--assets=DIR] [google benchmark flags]
//
// DIR defaults to the build's generated assets; a board file missing there is replaced by a
// generated stand-in of the same format, rate and a 30 s length (said so on stderr).
#include "engine/audio_engine.h"
#include "engine/clip_builder.h"
#include "engine/resampler.h"
#include "engine/streamed_source.h"
#include "sound_fixtures.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <random>
#include <time.h>

namespace {

using velkin::engine::AudioEngine;
using velkin::engine::EngineConfig;
namespace fixtures = velkin::engine::testing;

std::string assetDir = VELKIN_BENCH_ASSET_DIR;
const std::string fixtureDir = VELKIN_BENCH_FIXTURE_DIR;
constexpr int kRate = 48000;

struct BoardSound {
    const char* file;
    int rate;
};
// The seven sounds of the default board, in board order.
const BoardSound kBoard[] = {{"wind.wav", 48000},    {"ocean.flac", 48000}, {"rain.ogg", 44100},
                             {"thunder.mp3", 48000}, {"fire.ogg", 44100},   {"forest.mp3", 48000},
                             {"birds.ogg", 44100}};

// Softly filtered noise over a slow swell: costs a decoder what real ambience costs it.
fixtures::Signal ambience(unsigned seed) {
    auto random = std::make_shared<std::mt19937>(seed);
    auto state = std::make_shared<std::array<float, 2>>();
    return [random, state](std::size_t i, float& left, float& right) {
        std::uniform_real_distribution<float> white(-1.0f, 1.0f);
        (*state)[0] += 0.08f * (white(*random) - (*state)[0]);
        (*state)[1] += 0.08f * (white(*random) - (*state)[1]);
        const float swell = 0.6f + 0.3f * static_cast<float>(std::sin(i * 1e-5));
        left = swell * (*state)[0];
        right = swell * (*state)[1];
    };
}

std::string extensionOf(const std::string& file) {
    return file.substr(file.rfind('.') + 1);
}

std::string ensureFixture(const std::string& name, int rate, double seconds) {
    const std::string path = fixtureDir + "/" + name;
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(fixtureDir);
        std::fprintf(stderr, "generating %s (%.0f s)\n", path.c_str(), seconds);
        const auto frames = static_cast<std::size_t>(seconds * rate);
        fixtures::writeSound(path + ".part", fixtures::formatFor(extensionOf(name)), rate, frames,
                             ambience(static_cast<unsigned>(name.size())));
        std::filesystem::rename(path + ".part", path);
    }
    return path;
}

std::string boardFile(const BoardSound& sound) {
    const std::string real = assetDir + "/" + sound.file;
    if (std::filesystem::exists(real)) {
        return real;
    }
    std::fprintf(stderr, "%s missing: using a generated stand-in\n", real.c_str());
    return ensureFixture(sound.file, sound.rate, 30.0);
}

std::vector<std::string> boardFiles() {
    std::vector<std::string> files;
    for (const auto& sound : kBoard) {
        files.push_back(boardFile(sound));
    }
    return files;
}

// The same formats and rates, ten minutes long each.
std::vector<std::string> longFiles() {
    std::vector<std::string> files;
    for (const auto& sound : kBoard) {
        const std::string extension = extensionOf(sound.file);
        files.push_back(ensureFixture("long_10min_" + std::to_string(sound.rate) + "." + extension,
                                      sound.rate, 600.0));
    }
    return files;
}

// CPU time of the whole process, the stream worker's thread included.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void renderSeconds(AudioEngine& engine, double seconds) {
    constexpr std::size_t kBlock = 1024; // what the SDL output asks for
    static std::vector<float> out(2 * kBlock);
    const auto blocks = static_cast<std::size_t>(seconds * kRate / kBlock);
    for (std::size_t b = 0; b < blocks; ++b) {
        engine.refillStreams(); // the stream worker's share, counted here
        engine.render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
}

void addBoard(AudioEngine& engine, const std::vector<std::string>& files) {
    for (const auto& file : files) {
        engine.addVoice(engine.load(file), 0.5f, true);
    }
}

// Until every voice that can plays from memory: its clip built, the switch made on the
// next render, the stream's buffers let go of on the worker's next round.
void settleOnClips(AudioEngine& engine) {
    engine.waitForClips();
    std::vector<float> out(2 * 8192);
    engine.render(out.data(), 8192);
    engine.refillStreams();
}

// Sixty seconds of the seven voices. cpu_percent is the share of one core that playing
// them in real time costs; x_realtime how much faster than real time the mix renders.
void mixSevenForAMinute(benchmark::State& state, const std::vector<std::string>& files) {
    double engineBytes = 0;
    double heapBytes = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t heapBefore = heapInUse();
        // As the program plays on a PulseAudio server: able to go back over what it queued.
        EngineConfig config;
        config.mixer.rewindable = true;
        auto engine = std::make_unique<AudioEngine>(config);
        addBoard(*engine, files);
        settleOnClips(*engine);
        engineBytes = static_cast<double>(engine->memoryBytes());
        heapBytes = static_cast<double>(heapInUse() - heapBefore);
        state.ResumeTiming();
        const double cpuBefore = processCpuSeconds();
        renderSeconds(*engine, 60.0);
        cpuSeconds += processCpuSeconds() - cpuBefore;
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    const double seconds = 60.0 * static_cast<double>(state.iterations());
    state.counters["x_realtime"] = seconds / cpuSeconds;
    state.counters["cpu_percent"] = 100.0 * cpuSeconds / seconds;
    state.counters["engine_MB"] = engineBytes / 1e6;
    state.counters["heap_MB"] = heapBytes / 1e6;
}

void BM_DefaultBoard(benchmark::State& state) {
    mixSevenForAMinute(state, boardFiles());
}
BENCHMARK(BM_DefaultBoard)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TenMinuteFiles(benchmark::State& state) {
    mixSevenForAMinute(state, longFiles());
}
BENCHMARK(BM_TenMinuteFiles)->Iterations(3)->Unit(benchmark::kMillisecond);

// What setSource waits for: open and check the file, fill the start of its stream.
void BM_Load(benchmark::State& state, bool longFile) {
    const auto& sound = kBoard[state.range(0)];
    const std::string path =
        longFile ? longFiles()[static_cast<std::size_t>(state.range(0))] : boardFile(sound);
    state.SetLabel(std::filesystem::path(path).filename().string());
    AudioEngine engine;
    for (auto _ : state) {
        auto source = engine.load(path);
        benchmark::DoNotOptimize(source.get());
    }
}
void BM_LoadBoardFile(benchmark::State& state) {
    BM_Load(state, false);
}
void BM_OpenTenMinuteFile(benchmark::State& state) {
    BM_Load(state, true);
}
// wav, flac, ogg (44.1 kHz, resampled), mp3
BENCHMARK(BM_LoadBoardFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTenMinuteFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The background build of a board file's clip: decode, resample where the rates differ.
void BM_BuildClip(benchmark::State& state) {
    const auto& sound = kBoard[state.range(0)];
    const std::string path = boardFile(sound);
    state.SetLabel(std::filesystem::path(path).filename().string());
    AudioEngine engine;
    const auto source = engine.load(path);
    const auto loopFrames = dynamic_cast<velkin::engine::StreamedSource&>(*source).loopFrames();
    for (auto _ : state) {
        auto clip = velkin::engine::buildClip(path, kRate, loopFrames);
        benchmark::DoNotOptimize(clip.get());
    }
}
BENCHMARK(BM_BuildClip)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Keeping a 44.1 kHz clip at its own rate would save the memory of the frames resampling
// adds, but the voice would then resample as it plays: cpu_percent is that share of one
// core, state_KB the resampler's own memory (a worker-fed ring would come on top).
void BM_ResampleWhilePlaying(benchmark::State& state) {
    constexpr int kFileRate = 44100;
    std::vector<float> second(2 * kFileRate);
    fixtures::Signal signal = ambience(3);
    for (std::size_t i = 0; i < kFileRate; ++i) {
        signal(i, second[2 * i], second[2 * i + 1]);
    }
    const std::size_t heapBefore = heapInUse();
    velkin::engine::StreamResampler resampler(kFileRate, kRate, 2);
    std::vector<float> out;
    out.reserve(2 * kRate + 4096);
    constexpr std::size_t kChunk = 2048;
    double cpuSeconds = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        for (std::size_t at = 0; at < kFileRate; at += kChunk) {
            out.clear();
            resampler.process(second.data() + 2 * at, std::min(kChunk, kFileRate - at), out);
        }
        cpuSeconds += processCpuSeconds() - cpuBefore;
        seconds += 1.0;
    }
    state.counters["cpu_percent"] = 100.0 * cpuSeconds / seconds;
    state.counters["state_KB"] = static_cast<double>(heapInUse() - heapBefore) / 1e3;
    // What the board's three 44.1 kHz loops would save kept at their own rate.
    double savedBytes = 0;
    for (const auto& sound : kBoard) {
        if (sound.rate == kFileRate) {
            AudioEngine engine;
            const auto source = engine.load(boardFile(sound));
            const auto& stream = dynamic_cast<velkin::engine::StreamedSource&>(*source);
            const double fileFrames =
                std::round(static_cast<double>(stream.loopFrames()) * kFileRate / kRate);
            savedBytes += (static_cast<double>(stream.loopFrames()) - fileFrames) * 2 * 2;
        }
    }
    state.counters["board_saving_MB"] = savedBytes / 1e6;
}
BENCHMARK(BM_ResampleWhilePlaying)->Iterations(20)->Unit(benchmark::kMillisecond);

// One second of audio with N voices on one shared clip; cpu_us_per_voice_second is the CPU
// time each voice costs per second it plays (100 us is 0.01 % of a core).
void BM_MixVoices(benchmark::State& state) {
    AudioEngine engine;
    const std::string path = boardFile(kBoard[0]);
    for (int i = 0; i < state.range(0); ++i) {
        engine.addVoice(engine.load(path), 0.3f, true);
    }
    settleOnClips(engine);
    double cpuSeconds = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        renderSeconds(engine, 1.0);
        cpuSeconds += processCpuSeconds() - cpuBefore;
    }
    const double voiceSeconds = static_cast<double>(state.range(0) * state.iterations());
    state.counters["cpu_us_per_voice_second"] = 1e6 * cpuSeconds / voiceSeconds;
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(7)->Arg(21)->Unit(benchmark::kMillisecond);

// One second of the seven voices with the whole mix's gains: 0 at full level (they leave the
// mix alone), 1 a master volume of one half, 2 with the sleep timer's fade under way as well.
// cpu_us_per_second is the CPU time a second of the mix costs.
void BM_WholeMixGains(benchmark::State& state) {
    AudioEngine engine;
    addBoard(engine, boardFiles());
    settleOnClips(engine);
    if (state.range(0) >= 1) {
        engine.setMasterGain(0.5f);
    }
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (state.range(0) == 2) {
            engine.fadeMixTo(state.iterations() % 2 == 0 ? 0.0f : 1.0f, 30.0);
        }
        const double cpuBefore = processCpuSeconds();
        renderSeconds(engine, 1.0);
        cpuSeconds += processCpuSeconds() - cpuBefore;
    }
    state.counters["cpu_us_per_second"] =
        1e6 * cpuSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeMixGains)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--assets=", 0) == 0) {
            assetDir = arg.substr(9);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
