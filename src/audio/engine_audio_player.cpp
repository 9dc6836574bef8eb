#include "audio/engine_audio_player.h"

#include "engine/load_error.h"
#include "engine/system_output.h"
#include "platform/asset_locator.h"
#include "platform/failure.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace velkin {

struct PlayerBackend {
    PlayerBackend(QString baseDir, engine::EngineConfig config)
        : assetBaseDir(std::move(baseDir)), engine(config) {}

    QString assetBaseDir;
    engine::AudioEngine engine;
    // Declared after the engine so that it stops pulling from it first.
    std::unique_ptr<engine::AudioOutput> output;
    // Declared last so that pending loads finish before anything they use goes away.
    QThreadPool loaders;
};

namespace {

constexpr int kIdleLoaderMs = 2000;

struct LoadOutcome {
    std::unique_ptr<engine::VoiceSource> source;
    std::string error;
};

std::shared_ptr<LoadOutcome> loadOffThread(engine::AudioEngine* engine, const std::string& path) {
    auto outcome = std::make_shared<LoadOutcome>();
    try {
        outcome->source = engine->load(path);
    } catch (const std::exception& error) {
        outcome->error = error.what();
    }
    return outcome;
}

PlatformError cannotLoad(const QString& assetPath, const std::string& reason) {
    return PlatformError("cannot load sound \"" + assetPath.toStdString() + "\": " + reason);
}

class EngineAudioPlayer : public AudioPlayer,
                          public std::enable_shared_from_this<EngineAudioPlayer> {
  public:
    explicit EngineAudioPlayer(std::shared_ptr<PlayerBackend> backend)
        : backend_(std::move(backend)) {}

    ~EngineAudioPlayer() override { releaseVoice(); }

    // Every voice loops its source endlessly, so there is nothing else to switch to.
    QCoro::Task<> setLoopModeOne() override { co_return; }

    QCoro::Task<> setSource(QString assetPath) override {
        if (disposed_) {
            co_return;
        }
        const auto keepAlive = shared_from_this();
        const QString file = resolveAssetPath(backend_->assetBaseDir, assetPath);
        if (file.isEmpty()) {
            throw cannotLoad(assetPath, "not a path inside the assets folder");
        }
        const quint64 generation = ++sourceGeneration_;
        const std::shared_ptr<LoadOutcome> outcome = co_await QtConcurrent::run(
            &backend_->loaders, loadOffThread, &backend_->engine, file.toStdString());
        // Disposed, or another source was asked for, while this one loaded.
        if (disposed_ || generation != sourceGeneration_) {
            co_return;
        }
        if (!outcome->error.empty()) {
            throw cannotLoad(assetPath, outcome->error);
        }
        replaceVoice(std::move(outcome->source), assetPath);
    }

    QCoro::Task<> setVolume(double gain) override {
        if (!disposed_) {
            gain_ = gain;
            if (voice_ != nullptr) {
                backend_->engine.setGain(voice_, static_cast<float>(gain));
            }
        }
        co_return;
    }

    QCoro::Task<> play() override {
        setPlaying(true);
        co_return;
    }

    QCoro::Task<> pause() override {
        setPlaying(false);
        co_return;
    }

    QCoro::Task<> dispose() override {
        if (!disposed_) {
            disposed_ = true;
            ++sourceGeneration_;
            releaseVoice();
        }
        co_return;
    }

  private:
    void setPlaying(bool playing) {
        if (disposed_) {
            return;
        }
        playing_ = playing;
        if (voice_ != nullptr) {
            backend_->engine.setPlaying(voice_, playing);
        }
    }

    // The old voice fades out while the new one fades in: a new sound never clicks in.
    void replaceVoice(std::unique_ptr<engine::VoiceSource> source, const QString& assetPath) {
        releaseVoice();
        try {
            voice_ =
                backend_->engine.addVoice(std::move(source), static_cast<float>(gain_), playing_);
        } catch (const std::length_error& error) {
            throw cannotLoad(assetPath, error.what());
        }
    }

    void releaseVoice() {
        if (voice_ != nullptr) {
            backend_->engine.removeVoice(voice_);
            voice_ = nullptr;
        }
    }

    std::shared_ptr<PlayerBackend> backend_;
    engine::Voice* voice_ = nullptr;
    double gain_ = 1.0;
    bool playing_ = false;
    bool disposed_ = false;
    quint64 sourceGeneration_ = 0;
};

} // namespace

namespace {
// The engine renders at the rate of the device it plays on, so that nothing resamples twice.
std::shared_ptr<PlayerBackend> makeBackend(QString assetBaseDir,
                                           EngineAudioPlayerFactory::Output output,
                                           engine::EngineConfig config) {
    if (output == EngineAudioPlayerFactory::Output::None) {
        return std::make_shared<PlayerBackend>(std::move(assetBaseDir), config);
    }
    const auto choice = engine::OutputChoice::forThisSystem(config.mixer.sampleRate);
    config.mixer.sampleRate = choice.sampleRate();
    config.mixer.rewindable = choice.rewritesAhead();
    auto backend = std::make_shared<PlayerBackend>(std::move(assetBaseDir), config);
    backend->output = choice.start(backend->engine);
    return backend;
}
} // namespace

EngineAudioPlayerFactory::EngineAudioPlayerFactory(QString assetBaseDir, Output output,
                                                   engine::EngineConfig config)
    : backend_(makeBackend(std::move(assetBaseDir), output, config)) {
    backend_->loaders.setMaxThreadCount(2);
    // Loads come in bursts (start-up, a sound picked); idle loader threads would otherwise
    // stay for Qt's default 30 s, long after the board has started playing.
    backend_->loaders.setExpiryTimeout(kIdleLoaderMs);
}

EngineAudioPlayerFactory::~EngineAudioPlayerFactory() = default;

std::shared_ptr<AudioPlayer> EngineAudioPlayerFactory::createPlayer() {
    return std::make_shared<EngineAudioPlayer>(backend_);
}

engine::AudioEngine& EngineAudioPlayerFactory::engine() {
    return backend_->engine;
}

} // namespace velkin
