#pragma once

#include "audio_player.h"
#include "audio_session.h"
#include "clock.h"
#include "mix_controls.h"
#include "preferences_store.h"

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
