/*
 * Forwards the whole mix's settings to the engine, narrowing gains to float and turning
 * milliseconds into fractional seconds: 1500 ms becomes 1.5.
 */
#include "audio/engine_mix_controls.h"

namespace velkin {

void EngineMixControls::setMasterVolume(double gain) {
    engine_.setMasterGain(static_cast<float>(gain));
}

void EngineMixControls::fadeTo(double level, std::chrono::milliseconds duration) {
    engine_.fadeMixTo(static_cast<float>(level), std::chrono::duration<double>(duration).count());
}

void EngineMixControls::setVariation(bool vary) {
    engine_.setVariation(vary);
}

} // namespace velkin
