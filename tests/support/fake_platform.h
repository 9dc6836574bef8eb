#pragma once

// Every fake the controller needs, sharing one call log. Not copyable: the Platform it
// hands out refers to its members.

#include "fake_audio.h"
#include "fake_mix.h"
#include "fake_preferences_store.h"
#include "fake_steps.h"
#include "platform/platform.h"

namespace velkin {

struct FakePlatform {
    // `saved`: the values the store starts with, e.g. {{"ondrel_theme_index", qint64(2)}}.
    explicit FakePlatform(StoredValues saved = {})
        : stores(steps, std::move(saved)), sessions(steps), players(steps), mix(steps) {}
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    Platform platform() { return Platform{sessions, stores, players, mix, clock}; }
    FakePreferencesStore& store() { return stores.store(); }

    FakeSteps steps;
    FakePreferencesStoreProvider stores;
    FakeAudioSessionProvider sessions;
    FakeAudioPlayerFactory players;
    FakeMixControls mix;
    FakeClock clock;
};

} // namespace velkin
