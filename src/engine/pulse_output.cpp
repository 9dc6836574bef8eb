#include "engine/pulse_output.h"

#include "engine/audio_engine.h"
#include "engine/pulse_events.h"

#include <cstdint>
#include <pulse/thread-mainloop.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Why the stream is shaped as it is, with the measurements: bench/output/README.md.

namespace velkin::engine {

void PulseOutput::LoopFree::operator()(pa_threaded_mainloop* loop) const {
    pa_threaded_mainloop_free(loop);
}

PulseOutput::PulseOutput(AudioEngine& engine, PulseBuffering buffering)
    : engine_(engine), loop_(pa_threaded_mainloop_new()),
      api_(pa_threaded_mainloop_get_api(loop_.get())),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      connection_(api_, {.ready = [this] { service(); },
                         .failed = [this] { wake(); },
                         .sinksChanged = [this] { onSinksChanged(); }}),
      stream_(engine, api_, connection_, buffering, [this] { wake(); }) {
    wakeEvent_ =
        api_->io_new(api_, wakeFd_, PA_IO_EVENT_INPUT, pulse::callback<&PulseOutput::onWake>, this);
    connection_.connect();
    pa_threaded_mainloop_set_name(loop_.get(), "velkin-output");
    engine_.setActivityListener([this] { wake(); });
    pa_threaded_mainloop_start(loop_.get());
}

PulseOutput::~PulseOutput() {
    engine_.setActivityListener({});
    pa_threaded_mainloop_stop(loop_.get());
    // The loop's thread is gone: what it owned is ours to free.
    stream_.release();
    connection_.close();
    api_->io_free(wakeEvent_);
    close(wakeFd_);
}

// Any thread, the engine's control lock held: no lock of ours, just a counter the loop sees.
void PulseOutput::wake() {
    stream_.noteCall();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

void PulseOutput::onWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = read(wakeFd_, &count, sizeof count);
    service();
    stream_.afterCall();
}

void PulseOutput::service() {
    if (connection_.failed()) {
        stream_.release();
        connection_.reconnect();
    }
    if (stream_.state() == PulseStream::State::Failed) {
        // The server stays but our sink went away: try again once it tells us about a sink.
        stream_.release();
        stream_.awaitSink();
        connection_.listenForSinks(true);
    }
    const PulseStream::State state = stream_.state();
    if (state != PulseStream::State::Playing && state != PulseStream::State::Draining) {
        // Nothing renders, so this thread takes in and lets go of silent voices itself.
        engine_.settleWithoutRendering();
    }
    engine_.collectDropped();
    if (!engine_.needsRendering()) {
        return;
    }
    if (state == PulseStream::State::Draining) {
        stream_.resume();
    } else if (state == PulseStream::State::Closed && connection_.ready()) {
        stream_.open();
    }
}

void PulseOutput::onSinksChanged() {
    if (stream_.stopAwaitingSink()) {
        connection_.listenForSinks(false);
        service();
    }
}

} // namespace velkin::engine
