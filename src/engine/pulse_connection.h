#pragma once

#include "engine/socket_watch.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/subscribe.h>

struct pa_context;

namespace velkin::engine {

// The connection to the sound server: one context at a time. A server that is not there yet,
// or goes away, is waited for without polling (the server's socket appearing wakes us) and
// connected to again; standard error hears of each outage once. On the event loop's thread
// unless said otherwise.
class PulseConnection {
  public:
    struct Events {
        // The context is ready for streams.
        std::function<void()> ready;
        // The context failed (told from inside libpulse): the owner lets go of its streams
        // and calls reconnect() on the loop's next pass.
        std::function<void()> failed;
        // The server's sinks changed, while listened for.
        std::function<void()> sinksChanged;
    };

    PulseConnection(pa_mainloop_api* api, Events events);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    void connect();
    // After a failure: lets go of the context, says so once, and waits for the server.
    void reconnect();
    // Lets go of the context without a word (also when the loop's thread has stopped).
    void close();

    pa_context* context() const { return context_; }
    bool ready() const { return state_ == State::Ready; }
    bool failed() const { return state_ == State::Failed; }
    // Any thread.
    bool connected() const { return connected_.load(); }
    // Only while a stream waits for a sink: every sink's state change would otherwise wake us.
    void listenForSinks(bool listen);
    // Whether the sink goes back over what it holds when a stream is rewritten.
    bool sinkGoesBack(const pa_sink_info& sink) const;

  private:
    enum class State { Absent, Connecting, Ready, Failed };
    // What standard error has been told: once per outage, before the first connection or after
    // a loss.
    enum class History { NeverSeen, AbsenceSaid, Seen, LossSaid };

    void tell();
    void waitForServer();
    void scheduleAttempt(std::chrono::milliseconds delay);
    void onAttempt();
    void onSocketChange();
    void onStateChanged();
    void onServerInfo(const pa_server_info* info);
    void onSubscription();

    pa_mainloop_api* api_;
    Events events_;
    SocketWatch socketWatch_;
    pa_io_event* watchEvent_ = nullptr;
    pa_time_event* attempt_ = nullptr;
    std::chrono::milliseconds blindRetry_;
    // Connection attempts since the server was lost or its socket appeared, and how many
    // are allowed before waiting for the socket again.
    int triesMade_ = 0;
    int triesAllowed_ = 1;
    pa_context* context_ = nullptr;
    State state_ = State::Absent;
    History history_ = History::NeverSeen;
    bool listening_ = false;
    bool serverIsPipeWire_ = false;
    std::atomic<bool> connected_{false};
};

} // namespace velkin::engine
