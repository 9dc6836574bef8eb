// Plays the engine through one output configuration against whatever sound server
// PULSE_SERVER names, for bench/output/figures.py:
//
//   output_probe --output=pulse|sdl [--queue-ms=N --request-ms=N --adjust-latency=1
//                --rewrite=0|1]
//   [--sdl-frames=N]
//                --assets=DIR load --voices=N --seconds=S
//   output_probe ... control --trials=N
//   output_probe ... load --calls-per-second=N   (a volume call N times a second, as a
//                                                 slider being dragged sends them)
//
// "load" plays N of the default board's loops at 0.2 and prints, over the measured window,
// the process's CPU seconds and context switches (getrusage) and its thread count; it prints
// "window-start" and "window-end" lines so that the caller can read the server's CPU over the
// same window. "control" measures how long a play, a volume change and a pause take to show
// up on the sink's monitor (a 1 kHz tone, captured through a record stream of its own).
#include "engine/audio_engine.h"
#include "engine/pulse_output.h"
#include "engine/pulse_server.h"
#include "engine/sdl_output.h"
#include "sound_fixtures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pulse/simple.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using velkin::engine::AudioEngine;
using velkin::engine::AudioOutput;
using velkin::engine::EngineConfig;
using velkin::engine::Voice;
using Clock = std::chrono::steady_clock;
namespace fixtures = velkin::engine::testing;

const char* const kBoard[] = {"wind.wav", "ocean.flac", "rain.ogg", "thunder.mp3",
                              "fire.ogg", "forest.mp3", "birds.ogg"};

struct Options {
    std::string output = "pulse";
    // The program's own shape unless asked otherwise.
    int queueMs = static_cast<int>(velkin::engine::PulseBuffering{}.queue.count());
    int requestMs = static_cast<int>(velkin::engine::PulseBuffering{}.request.count());
    bool adjustLatency = false;
    bool rewrite = velkin::engine::PulseBuffering{}.rewrite;
    int sdlFrames = 1024;
    std::string assets;
    std::string mode = "load";
    int voices = 7;
    double seconds = 20;
    int trials = 10;
    double callsPerSecond = 0;
};

bool flag(const char* arg, const char* name, std::string& value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) == 0 && arg[n] == '=') {
        value = arg + n + 1;
        return true;
    }
    return false;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (flag(argv[i], "--output", v)) {
            o.output = v;
        } else if (flag(argv[i], "--queue-ms", v)) {
            o.queueMs = std::stoi(v);
        } else if (flag(argv[i], "--request-ms", v)) {
            o.requestMs = std::stoi(v);
        } else if (flag(argv[i], "--adjust-latency", v)) {
            o.adjustLatency = v == "1";
        } else if (flag(argv[i], "--rewrite", v)) {
            o.rewrite = v == "1";
        } else if (flag(argv[i], "--sdl-frames", v)) {
            o.sdlFrames = std::stoi(v);
        } else if (flag(argv[i], "--assets", v)) {
            o.assets = v;
        } else if (flag(argv[i], "--voices", v)) {
            o.voices = std::stoi(v);
        } else if (flag(argv[i], "--seconds", v)) {
            o.seconds = std::stod(v);
        } else if (flag(argv[i], "--trials", v)) {
            o.trials = std::stoi(v);
        } else if (flag(argv[i], "--calls-per-second", v)) {
            o.callsPerSecond = std::stod(v);
        } else {
            o.mode = argv[i];
        }
    }
    return o;
}

std::unique_ptr<AudioOutput> makeOutput(const Options& o, AudioEngine& engine) {
    if (o.output == "sdl") {
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        return std::make_unique<velkin::engine::SdlOutput>(engine, o.sdlFrames);
    }
    return std::make_unique<velkin::engine::PulseOutput>(
        engine, velkin::engine::PulseBuffering{std::chrono::milliseconds(o.queueMs),
                                               std::chrono::milliseconds(o.requestMs),
                                               o.adjustLatency, o.rewrite});
}

int threadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

int runLoad(const Options& o, AudioEngine& engine, AudioOutput& output) {
    std::vector<Voice*> voices;
    for (int i = 0; i < o.voices; ++i) {
        voices.push_back(engine.addVoice(engine.load(o.assets + "/" + kBoard[i]), 0.2f, true));
    }
    std::this_thread::sleep_for(3s); // opening and first requests settle
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    std::printf("window-start\n");
    std::fflush(stdout);
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(o.seconds));
    if (o.callsPerSecond > 0 && !voices.empty()) {
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / o.callsPerSecond));
        for (int call = 0; Clock::now() < end; ++call) {
            engine.setGain(voices.front(), 0.2f + 0.1f * static_cast<float>(call % 5) / 5);
            std::this_thread::sleep_until(start + (call + 1) * period);
        }
    }
    std::this_thread::sleep_until(end);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("window-end\n");
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    const double cpu = seconds(after.ru_utime) + seconds(after.ru_stime) -
                       seconds(before.ru_utime) - seconds(before.ru_stime);
    const long switches = (after.ru_nvcsw + after.ru_nivcsw) - (before.ru_nvcsw + before.ru_nivcsw);
    const auto* pulse = dynamic_cast<velkin::engine::PulseOutput*>(&output);
    std::printf("{\"cpu_s\": %.6f, \"wall_s\": %.3f, \"switches\": %ld, \"threads\": %d, "
                "\"streams_opened\": %d, \"rate\": %d, \"underruns\": %d}\n",
                cpu, wall, switches, threadCount(), output.opens(), engine.sampleRate(),
                pulse != nullptr ? pulse->underruns() : -1);
    return 0;
}

// The sink's monitor, read into 1 ms peak levels. A millisecond's time is when the sink
// rendered it: the earliest time consistent with the reads of the second before the control
// call (reads only come late, never early). A sink that rewinds to mix in a new stream hands
// the monitor the rewound stretch again, which only makes later stamps late, never early.
class Monitor {
  public:
    explicit Monitor(int rate) : rate_(rate) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate), 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        // Large, so that the capture never asks the sink for a shorter latency than the
        // stream under test does; the stamps do not depend on it (see stamp()).
        attr.fragsize = static_cast<std::uint32_t>(rate / 10 * 8); // 100 ms
        int error = 0;
        simple_ = pa_simple_new(nullptr, "velkin output probe", PA_STREAM_RECORD,
                                "@DEFAULT_MONITOR@", "monitor", &spec, nullptr, &attr, &error);
        if (simple_ == nullptr) {
            std::fprintf(stderr, "cannot record the monitor\n");
            std::exit(2);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Monitor() {
        stop_ = true;
        thread_.join();
        pa_simple_free(simple_);
    }

    // Seconds from `from` to the end of the first millisecond after it whose peak passes `test`;
    // negative if none within `limit`.
    template <typename Test>
    double after(Clock::time_point from, Test test, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                const auto origin = originBefore(from);
                for (std::size_t i = 0; i < peaks_.size(); ++i) {
                    const auto end = origin + milliseconds(i + 1);
                    if (end > from && test(peaks_[i])) {
                        return std::chrono::duration<double>(end - from).count();
                    }
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

  private:
    struct Read {
        Clock::time_point at;
        std::size_t msEnd;
    };

    static Clock::duration milliseconds(std::size_t ms) {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(ms * 1e-3));
    }

    Clock::time_point originBefore(Clock::time_point from) const {
        auto origin = Clock::time_point::max();
        for (const Read& read : reads_) {
            if (read.at <= from && read.at > from - 1s) {
                origin = std::min(origin, read.at - milliseconds(read.msEnd));
            }
        }
        return origin;
    }

    void run() {
        const int perMs = rate_ / 1000;
        std::vector<float> chunk(2 * perMs * 5);
        std::size_t ms = 0;
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(simple_, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
                return;
            }
            const auto now = Clock::now();
            std::lock_guard lock(mutex_);
            for (int m = 0; m < 5; ++m) {
                float peak = 0;
                for (int i = 0; i < 2 * perMs; ++i) {
                    peak = std::max(peak, std::fabs(chunk[m * 2 * perMs + i]));
                }
                peaks_.push_back(peak);
            }
            ms += 5;
            reads_.push_back({now, ms});
        }
    }

    int rate_;
    pa_simple* simple_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<float> peaks_;
    std::vector<Read> reads_;
    std::thread thread_;
};

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto valid = std::count_if(values.begin(), values.end(), [](double v) { return v >= 0; });
    if (valid == 0) {
        std::printf("{\"control\": \"%s\", \"missed\": %zu}\n", what, values.size());
        return;
    }
    std::vector<double> seen(values.end() - valid, values.end());
    std::printf("{\"control\": \"%s\", \"median_ms\": %.1f, \"max_ms\": %.1f, \"n\": %zu, "
                "\"missed\": %zu}\n",
                what, 1000 * seen[seen.size() / 2], 1000 * seen.back(), seen.size(),
                values.size() - seen.size());
}

int runControl(const Options& o, AudioEngine& engine, AudioOutput& output) {
    fixtures::TempDir dir;
    const std::string tone = dir.file("tone.wav");
    const int rate = engine.sampleRate();
    // 1 kHz at 0.5: every millisecond holds a whole cycle, so each has the same peak.
    fixtures::writeSound(
        tone, fixtures::formatFor("wav"), rate, rate, [rate](std::size_t i, float& l, float& r) {
            l = r = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / rate));
        });
    Monitor monitor(rate);
    Voice* voice = engine.addVoice(engine.load(tone), 1.0f, false);
    // Whatever the idle sink rendered ahead before the capture began has played out.
    std::this_thread::sleep_for(2500ms);
    std::vector<double> fromSilence, louder, paused;
    std::srand(7);
    auto jitter = [] { std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 300)); };
    const auto limit = 2s;
    // Every call comes after a second of steady playback (or steady silence), so that the reads
    // that date the monitor are not thrown off by the sink rewinding for a stream that opened.
    auto settle = [&] {
        std::this_thread::sleep_for(1200ms);
        jitter();
    };
    // A rewritten queue reaches the sink's monitor long before the sink plays it, so the
    // monitor dates it too early; the output tells when the server will play the rewrite.
    auto* pulse = dynamic_cast<velkin::engine::PulseOutput*>(&output);
    std::vector<double> scheduledLouder, scheduledPause;
    const double rampSeconds = engine.mixerConfig().gainRampSeconds;
    const double fadeSeconds = engine.mixerConfig().fadeSeconds;
    auto rewrites = [&] { return pulse != nullptr ? pulse->rewrites() : 0; };
    // Once the monitor has seen the change, the rewrite it came by is done.
    auto scheduled = [&](int before, double glide) {
        if (pulse == nullptr || pulse->rewrites() == before) {
            return -1.0;
        }
        return std::chrono::duration<double>(pulse->lastRewritePlaysAfter()).count() + glide;
    };
    for (int t = 0; t < o.trials; ++t) {
        // The stream is closed: play opens it.
        while (output.deviceOpen()) {
            std::this_thread::sleep_for(10ms);
        }
        settle();
        engine.setGain(voice, 1.0f);
        auto from = Clock::now();
        engine.setPlaying(voice, true);
        fromSilence.push_back(monitor.after(
            from, [](float p) { return p > 0.45f; }, limit));
        // A volume change while playing, heard once the ramp has (nearly) ended.
        engine.setGain(voice, 0.02f);
        settle();
        int before = rewrites();
        from = Clock::now();
        engine.setGain(voice, 1.0f);
        louder.push_back(monitor.after(
            from, [](float p) { return p > 0.45f; }, limit));
        scheduledLouder.push_back(scheduled(before, rampSeconds));
        settle();
        before = rewrites();
        from = Clock::now();
        engine.setPlaying(voice, false);
        paused.push_back(monitor.after(
            from, [](float p) { return p < 0.005f; }, limit));
        scheduledPause.push_back(scheduled(before, fadeSeconds));
    }
    report("play from silence", fromSilence);
    report("volume change", louder);
    report("pause", paused);
    if (!scheduledLouder.empty() && scheduledLouder.front() >= 0) {
        report("volume change, by the server's clock", scheduledLouder);
        report("pause, by the server's clock", scheduledPause);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    EngineConfig config;
    if (const auto rate = velkin::engine::askDeviceRate(1500ms)) {
        config.mixer.sampleRate = *rate;
    }
    config.mixer.rewindable = o.output == "pulse" && o.rewrite;
    AudioEngine engine(config);
    auto output = makeOutput(o, engine);
    if (o.mode == "control") {
        return runControl(o, engine, *output);
    }
    return runLoad(o, engine, *output);
}
