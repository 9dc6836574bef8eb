#pragma once

namespace velkin::engine {

// What pulls the engine's mix out to the listener. An output opens its stream on first need,
// closes it whenever nothing is audible and opens it again on the next play; the engine tells
// it about every control call through its activity listener.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;

    // Whether a stream is open on the system's audio device right now.
    virtual bool deviceOpen() const = 0;
    // Streams opened so far, the first one included.
    virtual int opens() const = 0;
};

} // namespace velkin::engine
