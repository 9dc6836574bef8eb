#pragma once

#include "platform/audio_player.h"
#include "platform/audio_session.h"
#include "platform/clock.h"
#include "platform/mix_controls.h"
#include "platform/preferences_store.h"

namespace velkin {

// The platform facilities the controller waits on. The program passes the real ones;
// tests pass fakes that can hold any step open.
struct Platform {
    AudioSessionProvider& sessions;
    PreferencesStoreProvider& stores;
    AudioPlayerFactory& players;
    MixControls& mix;
    Clock& clock;
};

} // namespace velkin
