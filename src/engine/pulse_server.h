#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace velkin::engine {

// The local socket a PulseAudio-protocol server (PulseAudio itself, or PipeWire's pulse
// server) listens on, resolved the way libpulse resolves it: PULSE_SERVER, then
// PULSE_RUNTIME_PATH, then the user's runtime folder. Empty when the server is not reached
// through a local socket (a "tcp:" address, say).
std::string pulseServerSocketPath();

// Whether this system talks PulseAudio: the user named a server, its socket is there, or a
// server program is installed that a desktop session would start.
bool pulseServerExpected();

// The sample rate of the server's default sink, asked over a short-lived connection of its
// own; nothing if no server answered within `limit`.
std::optional<int> askDeviceRate(std::chrono::milliseconds limit);

} // namespace velkin::engine
