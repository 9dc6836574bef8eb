// A storm of volume changes on a seven-channel board, saved by the real preferences store
// into a temporary config folder. Figures: calls per second with every call's save durable,
// GUI-thread CPU time per call (the call itself, encoding the board and handling the
// completions), and file writes per second.

#include "controller/saved_settings.h"
#include "controller_on_file_store.h"
#include "platform/wait_for_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <time.h>

using namespace velkin;

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

void BM_VolumeStorm(benchmark::State& state) {
    const int callsPerStorm = static_cast<int>(state.range(0));
    QTemporaryDir config;
    ControllerOnFileStore program(config.path() + "/velkin-mixer/preferences.json");
    waitForTask(program.controller.init());
    const auto& channels = program.controller.channels();
    double uiSeconds = 0;
    std::uint64_t calls = 0;
    for (auto _ : state) {
        std::vector<QCoro::Task<>> tasks;
        tasks.reserve(callsPerStorm);
        const double cpuStart = threadCpuSeconds();
        for (int i = 0; i < callsPerStorm; ++i) {
            const QString& id = channels[i % channels.size()]->id;
            tasks.push_back(program.controller.setChannelVolume(id, (i % 1000) / 1000.0));
            // The GUI loop turns between slider movements and handles finished saves.
            QCoreApplication::processEvents();
        }
        for (auto& task : tasks) {
            waitForTask(std::move(task));
        }
        uiSeconds += threadCpuSeconds() - cpuStart;
        calls += callsPerStorm;
    }
    const auto* store = program.stores.store();
    state.counters["calls/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
    state.counters["ui_us/call"] = 1e6 * uiSeconds / double(calls);
    state.counters["file_writes/s"] =
        benchmark::Counter(double(store->fileWrites()), benchmark::Counter::kIsRate);
    state.counters["calls/file_write"] =
        double(calls) / double(std::max<std::uint64_t>(1, store->fileWrites()));
}
BENCHMARK(BM_VolumeStorm)->Arg(2000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The board text written by every save, for scale.
void BM_EncodeSevenChannelBoard(benchmark::State& state) {
    std::vector<std::shared_ptr<Channel>> board;
    for (int i = 0; i < 7; ++i) {
        board.push_back(std::make_shared<Channel>(
            Channel{QStringLiteral("0b4b5d0e-6b57-4c8a-9d51-7f0e5c3a2b1%1").arg(i), "rain",
                    0.123456789 * i}));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeChannelList(board));
    }
}
BENCHMARK(BM_EncodeSevenChannelBoard);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
