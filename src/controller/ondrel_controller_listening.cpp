// How the whole board is heard: the master volume, keep-playing and the loops' variation.
#include "controller/listening_settings.h"
#include "controller/ondrel_controller.h"
#include "controller/stored_value.h"

namespace velkin {

double OndrelController::masterVolume() const {
    return _masterVolume;
}

bool OndrelController::keepsPlaying() const {
    return _keepsPlaying;
}

bool OndrelController::variesSounds() const {
    return _variesSounds;
}

// Each save writes the value as it is at the moment of writing, so that the last of many
// overlapping saves (a slider drag) holds the latest.
QCoro::Task<> OndrelController::setMasterVolume(double volume) {
    _masterVolume = clampVolume(volume);
    _platform.mix.setMasterVolume(_masterVolume);
    emit listeningChanged();
    PreferencesStore* store = co_await _platform.stores.obtainStore();
    co_await store->writeInt(masterVolumeKey, perMilleOf(_masterVolume));
}

QCoro::Task<> OndrelController::setKeepPlaying(bool keep) {
    _keepsPlaying = keep;
    emit listeningChanged();
    PreferencesStore* store = co_await _platform.stores.obtainStore();
    co_await store->writeInt(keepPlayingKey, _keepsPlaying ? 1 : 0);
}

QCoro::Task<> OndrelController::setVarySounds(bool vary) {
    _variesSounds = vary;
    _platform.mix.setVariation(vary);
    emit listeningChanged();
    PreferencesStore* store = co_await _platform.stores.obtainStore();
    co_await store->writeInt(varySoundsKey, _variesSounds ? 1 : 0);
}

void OndrelController::_restoreListening(const PreferencesStore& store) {
    if (const auto saved = readSavedInt(store, masterVolumeKey)) {
        _masterVolume = volumeFromPerMille(*saved).value_or(_masterVolume);
    }
    if (const auto saved = readSavedInt(store, varySoundsKey)) {
        _variesSounds = flagFrom(*saved).value_or(_variesSounds);
    }
    if (const auto saved = readSavedInt(store, keepPlayingKey)) {
        _keepsPlaying = flagFrom(*saved).value_or(_keepsPlaying);
    }
}

} // namespace velkin
