#include "engine/pulse_connection.h"

#include "engine/pulse_events.h"
#include "engine/pulse_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <pulse/context.h>
#include <pulse/proplist.h>
#include <string_view>

namespace velkin::engine {

namespace {
constexpr const char* kAppName = "Velkin Mixer";
constexpr const char* kAppId = "velkin-mixer";
// Where the server cannot be watched for (a TCP address), ask again now and then.
constexpr std::chrono::milliseconds kFirstBlindRetry{3000};
constexpr std::chrono::milliseconds kLongestBlindRetry{60000};
// A socket that has just appeared may not take connections for a moment.
constexpr std::chrono::milliseconds kRetryAfterAppearance[] = {
    std::chrono::milliseconds(0), std::chrono::milliseconds(500), std::chrono::milliseconds(2000)};
constexpr int kTriesAfterAppearance = std::size(kRetryAfterAppearance);

// PulseAudio's ALSA and null sinks go back over what they hold when a stream is rewritten;
// Bluetooth, network and other sinks do not, nor does PipeWire's server, which would then
// join the rewrite where it stands and click.
bool sinkRewinds(const char* driver, bool pipeWire) {
    if (pipeWire || driver == nullptr) {
        return false;
    }
    const std::string_view name(driver);
    return name == "module-alsa-card.c" || name == "module-alsa-sink.c" ||
           name == "module-null-sink.c";
}
} // namespace

PulseConnection::PulseConnection(pa_mainloop_api* api, Events events)
    : api_(api), events_(std::move(events)), socketWatch_(pulseServerSocketPath()),
      blindRetry_(kFirstBlindRetry) {
    if (socketWatch_.fd() >= 0) {
        watchEvent_ = api_->io_new(api_, socketWatch_.fd(), PA_IO_EVENT_NULL,
                                   pulse::callback<&PulseConnection::onSocketChange>, this);
    }
    attempt_ = api_->time_new(api_, nullptr, pulse::callback<&PulseConnection::onAttempt>, this);
}

PulseConnection::~PulseConnection() {
    close();
    api_->time_free(attempt_);
    if (watchEvent_ != nullptr) {
        api_->io_free(watchEvent_);
    }
}

void PulseConnection::connect() {
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kAppName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, kAppId);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, kAppId);
    context_ = pa_context_new_with_proplist(api_, kAppName, props);
    pa_proplist_free(props);
    if (context_ == nullptr) {
        // No context in a process that forked after using libpulse, or without the memory it
        // shares with the server: as if no server answered.
        state_ = State::Failed;
        events_.failed();
        return;
    }
    pa_context_set_state_callback(context_, pulse::callback<&PulseConnection::onStateChanged>,
                                  this);
    pa_context_set_subscribe_callback(context_, pulse::callback<&PulseConnection::onSubscription>,
                                      this);
    state_ = State::Connecting;
    // Never start a server of our own: the session's server, or none, as the user set it up.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        state_ = State::Failed;
        events_.failed();
    }
}

void PulseConnection::reconnect() {
    close();
    tell();
    waitForServer();
}

void PulseConnection::close() {
    listening_ = false;
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    state_ = State::Absent;
    connected_ = false;
}

void PulseConnection::tell() {
    if (history_ == History::NeverSeen) {
        history_ = History::AbsenceSaid;
        std::fputs("velkin-mixer: no sound server yet; the mix plays once one starts\n", stderr);
    } else if (history_ == History::Seen) {
        history_ = History::LossSaid;
        std::fputs("velkin-mixer: lost the sound server; the mix plays again when it is back\n",
                   stderr);
    }
}

void PulseConnection::onStateChanged() {
    switch (pa_context_get_state(context_)) {
    case PA_CONTEXT_READY:
        state_ = State::Ready;
        connected_ = true;
        history_ = History::Seen;
        // Once the server is lost, one try at once: it may be back before we look.
        triesMade_ = 0;
        triesAllowed_ = 1;
        blindRetry_ = kFirstBlindRetry;
        if (watchEvent_ != nullptr) {
            api_->io_enable(watchEvent_, PA_IO_EVENT_NULL);
        }
        // Answered before anything asked after it, such as what the stream's sink is.
        if (pa_operation* op = pa_context_get_server_info(
                context_, pulse::callback<&PulseConnection::onServerInfo>, this)) {
            pa_operation_unref(op);
        }
        events_.ready();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // Not from inside libpulse's own call: the loop's next pass lets go of the context.
        state_ = State::Failed;
        events_.failed();
        break;
    default:
        break;
    }
}

void PulseConnection::onServerInfo(const pa_server_info* info) {
    if (info != nullptr && info->server_name != nullptr) {
        serverIsPipeWire_ = std::strstr(info->server_name, "PipeWire") != nullptr;
    }
}

bool PulseConnection::sinkGoesBack(const pa_sink_info& sink) const {
    return sinkRewinds(sink.driver, serverIsPipeWire_);
}

// ---- Waiting for the server ----

// The server's socket reappearing wakes us (inotify); nothing here ticks while we wait.
void PulseConnection::waitForServer() {
    if (watchEvent_ == nullptr || pulseServerSocketPath().empty()) {
        scheduleAttempt(blindRetry_);
        blindRetry_ = std::min(blindRetry_ * 2, kLongestBlindRetry);
        return;
    }
    api_->io_enable(watchEvent_, PA_IO_EVENT_INPUT);
    // A socket left behind by a crashed server refuses us until a new server replaces it,
    // which the watch tells us about.
    if (socketWatch_.arm() && triesMade_ < triesAllowed_) {
        scheduleAttempt(kRetryAfterAppearance[triesMade_++]);
    }
}

void PulseConnection::onSocketChange() {
    if (socketWatch_.changed() && context_ == nullptr) {
        triesMade_ = 0;
        triesAllowed_ = kTriesAfterAppearance;
        scheduleAttempt(kRetryAfterAppearance[triesMade_++]);
    }
}

void PulseConnection::scheduleAttempt(std::chrono::milliseconds delay) {
    pulse::restartTimer(api_, attempt_, delay);
}

void PulseConnection::onAttempt() {
    if (context_ == nullptr) {
        connect();
    }
}

// ---- Sinks ----

void PulseConnection::listenForSinks(bool listen) {
    if (listen == listening_ || context_ == nullptr) {
        return;
    }
    listening_ = listen;
    const auto mask = listen ? static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                   PA_SUBSCRIPTION_MASK_SERVER)
                             : PA_SUBSCRIPTION_MASK_NULL;
    if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
}

void PulseConnection::onSubscription() {
    events_.sinksChanged();
}

} // namespace velkin::engine
