// The device's rate as the program asks for it at start, from a private PulseAudio server whose
// default sink runs at 48 kHz while the server's own rate is 44.1 kHz, whatever the server
// names as its default sink. A real server always names a sink that exists, or none; others
// (a sound server of another make, or one whose sink went away) may name anything, so this
// executable puts the name in the server's answer itself.
#include "engine/pulse_server.h"
#include "private_pulse.h"
#include "sound_fixtures.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <optional>
#include <pulse/introspect.h>
#include <string>

namespace {

// The default sink's name the next answer gives; left as the server said when not set.
std::optional<const char*> namedDefaultSink;
pa_server_info_cb_t askersCallback = nullptr;
void* askersData = nullptr;

void renameDefaultSink(pa_context* context, const pa_server_info* info, void*) {
    if (info == nullptr || !namedDefaultSink) {
        askersCallback(context, info, askersData);
        return;
    }
    pa_server_info renamed = *info;
    renamed.default_sink_name = *namedDefaultSink;
    askersCallback(context, &renamed, askersData);
}

} // namespace

// In place of libpulse's: the program's calls in this executable come here.
extern "C" pa_operation* pa_context_get_server_info(pa_context* context, pa_server_info_cb_t cb,
                                                    void* userdata) {
    using Real = pa_operation* (*)(pa_context*, pa_server_info_cb_t, void*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pa_context_get_server_info"));
    askersCallback = cb;
    askersData = userdata;
    return real(context, &renameDefaultSink, nullptr);
}

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;

struct NamedSink {
    std::string label;
    std::optional<const char*> name;
    int rate;
};

void PrintTo(const NamedSink& c, std::ostream* out) {
    *out << c.label;
}

class AskDeviceRate : public ::testing::TestWithParam<NamedSink> {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir();
        server_ = new velkin::testing::PrivatePulse(dir_->file("pulse"), 48000);
        server_->useFromThisProcess();
    }
    static void TearDownTestSuite() {
        delete server_;
        delete dir_;
    }
    void TearDown() override { namedDefaultSink.reset(); }

    static testing::TempDir* dir_;
    static velkin::testing::PrivatePulse* server_;
};

testing::TempDir* AskDeviceRate::dir_ = nullptr;
velkin::testing::PrivatePulse* AskDeviceRate::server_ = nullptr;

TEST_P(AskDeviceRate, IsTheDefaultSinksOrElseTheServersOwn) {
    namedDefaultSink = GetParam().name;
    EXPECT_EQ(askDeviceRate(5s), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(DefaultSinks, AskDeviceRate,
                         ::testing::Values(NamedSink{"as_the_server_says", std::nullopt, 48000},
                                           NamedSink{"none", nullptr, 44100},
                                           NamedSink{"one_that_is_gone", "gone", 44100},
                                           NamedSink{"an_empty_name", "", 44100}),
                         [](const auto& info) { return info.param.label; });

} // namespace
} // namespace velkin::engine
