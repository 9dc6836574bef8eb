#include "real_platform.h"

#include "asset_locator.h"
#include "engine_audio_player.h"
#include "sdl_audio_session.h"

namespace velkin {

RealPlatform::RealPlatform()
    : sessions_(std::make_unique<SdlAudioSessionProvider>()),
      stores_(std::make_unique<FilePreferencesStoreProvider>()),
      players_(std::make_unique<EngineAudioPlayerFactory>(assetBaseDir())) {}

RealPlatform::~RealPlatform() = default;

Platform RealPlatform::platform() {
    return Platform{*sessions_, *stores_, *players_};
}

FilePreferencesStore* RealPlatform::preferencesStore() const {
    return stores_->store();
}

} // namespace velkin
