#include "engine/system_output.h"

#include "engine/pulse_output.h"
#include "engine/pulse_server.h"
#include "engine/sdl_output.h"

#include <cstdlib>

namespace velkin::engine {

namespace {
// A healthy local server answers in a few milliseconds; one that does not answer in this
// long should not hold up the start.
constexpr std::chrono::milliseconds kRateQuestionLimit{1500};
} // namespace

// Why libpulse, and SDL only as the fallback:
//
// An ambient mix needs no low latency, and on a desktop sound server the cost of a stream is
// set by how often the server and the client wake up, not by the mixing. SDL2 (2.26) sizes
// the server's buffer from its callback size and refills it from its own audio thread a
// callback at a time; a larger callback buys fewer wake-ups only with a longer delay before a
// control change is heard, and SDL offers no say over the server's request size or its
// latency split (measured in bench/output_figures.sh). Talking to the server ourselves lets
// us ask for a buffer the server only copies from (its device's rate, its sample layout),
// with few and large requests, and lets one event-loop thread render on request, sleep
// while silent, and hear about a lost or returning server from the server itself. PipeWire
// serves the same protocol through its pulse server. Systems without a PulseAudio-protocol
// server (bare ALSA, or a driver chosen through SDL_AUDIODRIVER, as the tests do) keep the
// SDL output.
OutputChoice OutputChoice::forThisSystem(int fallbackRate) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver != nullptr && *driver != '\0') {
        return {Kind::Sdl, fallbackRate};
    }
    if (const auto rate = askDeviceRate(kRateQuestionLimit)) {
        return {Kind::Pulse, *rate};
    }
    // No server yet: wait for it where one is expected. Should its device run at another rate,
    // the server converts the stream (once): the loops are already resampled for this one.
    return {pulseServerExpected() ? Kind::Pulse : Kind::Sdl, fallbackRate};
}

std::unique_ptr<AudioOutput> OutputChoice::start(AudioEngine& engine) const {
    if (kind_ == Kind::Pulse) {
        return std::make_unique<PulseOutput>(engine);
    }
    return std::make_unique<SdlOutput>(engine);
}

} // namespace velkin::engine
