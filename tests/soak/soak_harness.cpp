// Ten minutes of a user at the board, rendered offline as fast as the machine allows: random
// operations on the controller over the real preferences store and the real engine players,
// with the mix pulled in device-sized blocks between them. The loops played are short
// fixtures in every asset format, so that loads do not set the pace, unless a folder holding
// the shipped assets is given. Exits non-zero when a rendered sample is louder than the
// limiter lets through or is not a number, when an operation fails, or when memory keeps
// growing once warmed up.
// Arguments (optional): [--asset-base FOLDER-HOLDING-assets] [seed [rendered seconds]].

#include "audio/engine_audio_player.h"
#include "audio/engine_mix_controls.h"
#include "audio/sdl_audio_session.h"
#include "controller/ondrel_controller.h"
#include "fixture_assets.h"
#include "memory_watch.h"
#include "offline_render.h"
#include "platform/steady_clock.h"
#include "platform/wait_for_task.h"
#include "soak_board.h"
#include "store/file_preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <exception>
#include <random>
#include <string>

using namespace velkin;

namespace {

constexpr std::uint32_t defaultSeed = 0x5eed50a4;
constexpr double defaultRunSeconds = 600;
// Often enough for the heap's growth per operation to stand out of its noise.
constexpr double sampleEverySeconds = 2;
constexpr double printEverySeconds = 30;
// The first fifth of a run: lazily built state, caches filling up.
constexpr double warmUpShare = 0.2;
constexpr double shortestChunkSeconds = 0.010;
constexpr double longestChunkSeconds = 0.200;

StoreOptions unspaced() {
    StoreOptions options;
    options.spacing = std::chrono::milliseconds(0);
    return options;
}

struct SoakRig {
    explicit SoakRig(const QString& assetBase)
        : assetBaseDir(assetBase), players(assetBase, EngineAudioPlayerFactory::Output::None),
          mix(players.engine()), controller(Platform{sessions, stores, players, mix, clock}),
          renderer(players.engine(), engine::MixerConfig{}.limiterThreshold) {}

    MemorySample sample() {
        engine::AudioEngine& engine = players.engine();
        // A clip still being built is on the heap but not yet the engine's: taken halfway, it
        // would show as growth outside the engine by chance of thread timing.
        engine.waitForClips();
        MemorySample s;
        s.seconds = renderer.renderedSeconds();
        s.operations = operations;
        s.channels = controller.channels().size();
        s.streams = engine.streamingVoices();
        s.engineBytes = engine.memoryBytes();
        s.engineBound = engineBoundFor(controller, assetBaseDir, engine.sampleRate());
        s.rssBytes = residentSetBytes();
        s.heapBytes = heapInUseBytes();
        s.mallinfoBytes = mallinfoInUseBytes();
        return s;
    }

    QString assetBaseDir;
    SdlAudioSessionProvider sessions;
    // Writes follow each other without the program's spacing: every operation here waits
    // for its save before the next begins, and spaced writes would set a pace of five
    // operations a second.
    FilePreferencesStoreProvider stores{defaultPreferencesPath(), unspaced()};
    EngineAudioPlayerFactory players;
    EngineMixControls mix;
    SteadyClock clock;
    OndrelController controller;
    OfflineRenderer renderer;
    std::size_t operations = 0;
};

std::size_t framesOf(double seconds, int sampleRate) {
    return static_cast<std::size_t>(seconds * sampleRate);
}

int report(const std::vector<MemorySample>& samples, const std::string& badSample,
           double warmUpSeconds) {
    std::printf("%zu operations; memory every %.0f s of audio:\n", samples.back().operations,
                printEverySeconds);
    const auto stride = static_cast<std::size_t>(printEverySeconds / sampleEverySeconds);
    for (std::size_t i = 0; i < samples.size(); i += stride) {
        std::printf("  %s\n", describe(samples[i]).c_str());
    }
    std::vector<MemorySample> after;
    for (const MemorySample& s : samples) {
        if (s.seconds >= warmUpSeconds) {
            after.push_back(s);
        }
    }
    std::printf("heap outside the engine after %.0f s: %+.1f bytes per operation\n", warmUpSeconds,
                heapGrowthPerOperation(after));
    int status = 0;
    if (!badSample.empty()) {
        std::printf("FAIL: rendered %s\n", badSample.c_str());
        status = 1;
    }
    for (const std::string& failure : flatnessFailures(samples, warmUpSeconds)) {
        std::printf("FAIL: %s\n", failure.c_str());
        status = 1;
    }
    return status;
}

int soak(QString assetBase, std::uint32_t seed, double runSeconds) {
    if (assetBase.isEmpty()) {
        // The fixtures go beside the preferences, in the run's own temporary folder.
        assetBase = qEnvironmentVariable("XDG_CONFIG_HOME");
        writeFixtureAssets(assetBase);
    }
    SoakRig rig(assetBase);
    waitForTask(rig.controller.init());
    SoakUser user(rig.controller, seed);
    std::mt19937 chunks(seed ^ 0x9e3779b9u);
    std::uniform_real_distribution<double> chunkSeconds(shortestChunkSeconds, longestChunkSeconds);
    const int rate = rig.players.engine().sampleRate();
    std::vector<MemorySample> samples;
    // Room for every sample up front: the harness's own bookkeeping must not grow the heap.
    samples.reserve(static_cast<std::size_t>(runSeconds / sampleEverySeconds) + 2);
    samples.push_back(rig.sample());
    while (rig.renderer.renderedSeconds() < runSeconds) {
        waitForTask(user.nextOperation());
        ++rig.operations;
        rig.renderer.render(framesOf(chunkSeconds(chunks), rate));
        if (rig.renderer.renderedSeconds() >= samples.size() * sampleEverySeconds) {
            samples.push_back(rig.sample());
        }
    }
    rig.controller.dispose();
    // Let the disposed voices fade out and be freed before the rig goes away.
    rig.renderer.render(framesOf(longestChunkSeconds, rate));
    return report(samples, rig.renderer.firstBadSample(), warmUpShare * runSeconds);
}

// On tmpfs when there is one: every operation waits for its save to be synced, and on a
// disk that wait, not the program, would set the pace.
QString configFolderTemplate() {
    const QString memoryBacked = QStringLiteral("/dev/shm");
    if (QFileInfo(memoryBacked).isDir() && QFileInfo(memoryBacked).isWritable()) {
        return memoryBacked + QStringLiteral("/velkin-soak-XXXXXX");
    }
    return QDir::tempPath() + QStringLiteral("/velkin-soak-XXXXXX");
}

} // namespace

int main(int argc, char** argv) {
    // The leak check ends the process without flushing stdio; the figures must get out first.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir config(configFolderTemplate());
    if (!config.isValid() || !qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit())) {
        std::fprintf(stderr, "cannot make a temporary config folder\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QString assetBase;
    if (arguments.size() >= 2 && arguments.front() == QStringLiteral("--asset-base")) {
        assetBase = arguments.at(1);
        arguments = arguments.mid(2);
    }
    const std::uint32_t seed = arguments.size() > 0 ? arguments.at(0).toUInt() : defaultSeed;
    const double runSeconds = arguments.size() > 1 ? arguments.at(1).toDouble() : defaultRunSeconds;
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    try {
        status = soak(assetBase, seed, runSeconds);
    } catch (const std::exception& error) {
        std::printf("FAIL: an operation failed: %s\n", error.what());
        status = 1;
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    std::printf("seed %u, %.0f s of audio in %.1f s wall time\n", seed, runSeconds, wall.count());
    return status;
}
