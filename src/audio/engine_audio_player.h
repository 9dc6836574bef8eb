#pragma once

#include "engine/audio_engine.h"
#include "platform/audio_player.h"

#include <QString>
#include <memory>

namespace velkin {

struct PlayerBackend;

// The real audio players: each is one voice of the shared engine. Files load on a
// background thread; players of the same file share its decoded data.
class EngineAudioPlayerFactory : public AudioPlayerFactory {
  public:
    enum class Output {
        Device, // the system's output stream, opened on first need
        None,   // nothing pulls the mix: the owner renders it (tests)
    };

    explicit EngineAudioPlayerFactory(QString assetBaseDir, Output output = Output::Device,
                                      engine::EngineConfig config = {});
    ~EngineAudioPlayerFactory() override;

    std::shared_ptr<AudioPlayer> createPlayer() override;

    engine::AudioEngine& engine();

  private:
    std::shared_ptr<PlayerBackend> backend_;
};

} // namespace velkin
