#include "real_platform.h"

#include "asset_locator.h"
#include "engine_audio_player.h"
#include "engine_mix_controls.h"
#include "sdl_audio_session.h"

namespace velkin {

RealPlatform::RealPlatform()
    : sessions_(std::make_unique<SdlAudioSessionProvider>()),
      stores_(std::make_unique<FilePreferencesStoreProvider>()) {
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
