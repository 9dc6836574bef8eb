/*
 * Requests the music role through the engine, and lends out a session that the provider owns.
 */
#include "audio/sdl_audio_session.h"

#include "engine/sdl_output.h"

namespace velkin {

QCoro::Task<> SdlAudioSession::configureForMusicPlayback() {
    engine::requestMusicStreamRole();
    co_return;
}

QCoro::Task<AudioSession*> SdlAudioSessionProvider::obtainSession() {
    co_return &session_;
}

} // namespace velkin
