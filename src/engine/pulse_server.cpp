#include "engine/pulse_server.h"

#include "engine/pulse_events.h"

#include <cstdlib>
#include <filesystem>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <string_view>
#include <unistd.h>

namespace velkin::engine {

namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// PULSE_SERVER may list several addresses; the first one is the one libpulse tries first.
std::string socketOfServerAddress(std::string_view address) {
    address = address.substr(0, address.find_first_of(" \t"));
    if (address.starts_with("unix:")) {
        return std::string(address.substr(5));
    }
    if (address.starts_with("/")) {
        return std::string(address);
    }
    return {};
}

bool programInstalled(std::string_view name) {
    std::string path = fromEnvironment("PATH");
    if (path.empty()) {
        path = "/usr/bin:/bin";
    }
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto end = rest.find(':');
        const auto folder = rest.substr(0, end);
        const std::string candidate = std::string(folder) + "/" + std::string(name);
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

// Answers one question over a connection that lives only as long as the call.
class RateQuestion {
  public:
    explicit RateQuestion(std::chrono::milliseconds limit) : loop_(pa_mainloop_new()) {
        api_ = pa_mainloop_get_api(loop_);
        timeout_ = api_->time_new(api_, nullptr, pulse::callback<&RateQuestion::onTimeout>, this);
        pulse::restartTimer(api_, timeout_, limit);
        context_ = pa_context_new(api_, "Velkin Mixer");
    }

    ~RateQuestion() {
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        api_->time_free(timeout_);
        pa_mainloop_free(loop_);
    }

    std::optional<int> ask() {
        if (context_ == nullptr) {
            return std::nullopt;
        }
        pa_context_set_state_callback(context_, pulse::callback<&RateQuestion::onState>, this);
        // The first contact may start a per-user server where the system is set up to.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            return std::nullopt;
        }
        pa_mainloop_run(loop_, nullptr);
        return rate_;
    }

  private:
    // libpulse gives no operation for a question it will not ask (no callback comes then).
    static bool asked(pa_operation* question) {
        if (question == nullptr) {
            return false;
        }
        pa_operation_unref(question);
        return true;
    }

    // The first answer counts: the end-of-list call may follow in the same pass.
    void finish(std::optional<int> rate) {
        if (!finished_) {
            finished_ = true;
            rate_ = rate;
            api_->quit(api_, 0);
        }
    }

    void onTimeout() { finish(std::nullopt); }

    void onState() {
        switch (pa_context_get_state(context_)) {
        case PA_CONTEXT_READY:
            if (!asked(pa_context_get_server_info(
                    context_, pulse::callback<&RateQuestion::onServerInfo>, this))) {
                finish(std::nullopt);
            }
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            finish(std::nullopt);
            break;
        default:
            break;
        }
    }

    void onServerInfo(const pa_server_info* info) {
        if (info == nullptr) {
            finish(std::nullopt);
            return;
        }
        serverRate_ = static_cast<int>(info->sample_spec.rate);
        // No default sink, or one that cannot be asked after (an empty name): the server's
        // own rate, as for a sink that went away.
        if (info->default_sink_name == nullptr ||
            !asked(pa_context_get_sink_info_by_name(context_, info->default_sink_name,
                                                    pulse::callback<&RateQuestion::onSinkInfo>,
                                                    this))) {
            finish(serverRate_);
        }
    }

    void onSinkInfo(const pa_sink_info* info, int eol) {
        if (info != nullptr) {
            finish(static_cast<int>(info->sample_spec.rate));
        } else if (eol != 0) {
            // No such sink after all (it went away meanwhile): the server's own rate.
            finish(serverRate_);
        }
    }

    pa_mainloop* loop_;
    pa_mainloop_api* api_ = nullptr;
    pa_time_event* timeout_ = nullptr;
    pa_context* context_ = nullptr;
    std::optional<int> serverRate_;
    std::optional<int> rate_;
    bool finished_ = false;
};

} // namespace

std::string pulseServerSocketPath() {
    const std::string named = fromEnvironment("PULSE_SERVER");
    if (!named.empty()) {
        return socketOfServerAddress(named);
    }
    const std::string runtime = fromEnvironment("PULSE_RUNTIME_PATH");
    if (!runtime.empty()) {
        return runtime + "/native";
    }
    const std::string userRuntime = fromEnvironment("XDG_RUNTIME_DIR");
    if (!userRuntime.empty()) {
        return userRuntime + "/pulse/native";
    }
    return "/run/user/" + std::to_string(getuid()) + "/pulse/native";
}

bool pulseServerExpected() {
    if (!fromEnvironment("PULSE_SERVER").empty()) {
        return true;
    }
    std::error_code error;
    return std::filesystem::exists(pulseServerSocketPath(), error) ||
           programInstalled("pulseaudio") || programInstalled("pipewire-pulse");
}

std::optional<int> askDeviceRate(std::chrono::milliseconds limit) {
    return RateQuestion(limit).ask();
}

} // namespace velkin::engine
