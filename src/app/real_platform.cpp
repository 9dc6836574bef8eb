/*
 * Builds the concrete audio, mix and preferences objects once and keeps them for as long as this
 * object lives.
 */
#include "app/real_platform.h"

#include "audio/engine_audio_player.h"
#include "audio/engine_mix_controls.h"
#include "audio/sdl_audio_session.h"
#include "platform/asset_locator.h"

namespace velkin {

RealPlatform::RealPlatform()
    : sessions_(std::make_unique<SdlAudioSessionProvider>()),
      stores_(std::make_unique<FilePreferencesStoreProvider>()) {
    // The mix controls take the engine from the factory while the pointer still has its concrete
    // type, before it moves into players_.
    auto players = std::make_unique<EngineAudioPlayerFactory>(assetBaseDir());
    mix_ = std::make_unique<EngineMixControls>(players->engine());
    players_ = std::move(players);
}

RealPlatform::~RealPlatform() = default;

Platform RealPlatform::platform() {
    return Platform{*sessions_, *stores_, *players_, *mix_, clock_};
}

FilePreferencesStore* RealPlatform::preferencesStore() const {
    return stores_->store();
}

} // namespace velkin
