#pragma once

// The controller on the real preferences store, with fake audio. Header-only and left out
// of velkin_fakes: only targets that also link velkin_controller and velkin_store use it.

#include "controller/ondrel_controller.h"
#include "fake_audio.h"
#include "fake_mix.h"
#include "store/file_preferences_store.h"

#include <QFile>

namespace velkin {

struct ControllerOnFileStore {
    // The store at its default path.
    ControllerOnFileStore() = default;
    explicit ControllerOnFileStore(const QString& path, StoreOptions options = {})
        : stores(QFile::encodeName(path), std::move(options)) {}

    FakeSteps steps;
    FakeAudioSessionProvider sessions{steps};
    FakeAudioPlayerFactory players{steps};
    FilePreferencesStoreProvider stores;
    FakeMixControls mix{steps};
    FakeClock clock;
    OndrelController controller{Platform{sessions, stores, players, mix, clock}};
};

} // namespace velkin
