#include "audio_thread_watch.h"

#include "audio_thread_hooks.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <sstream>

namespace velkin::engine::testing {

namespace {

// Read on every allocation and lock of the process: plain thread-locals of the executable,
// reached without a call.
constinit thread_local bool markedAsAudio = false;
// Above zero while the watch itself runs on this thread (taking a stack allocates).
constinit thread_local int insideWatch = 0;

std::array<std::atomic<long>, velkin_break_kinds> counts{};

constexpr int kStackFrames = 48;
std::atomic<bool> stackTaken{false};
std::array<void*, kStackFrames> stack{};
std::atomic<int> stackDepth{0};

// The first backtrace() of a process loads the unwinder, which allocates and locks; do that
// before any thread is marked.
const bool unwinderLoaded = [] {
    void* frame = nullptr;
    return backtrace(&frame, 1) >= 0;
}();

void takeStack() {
    if (!stackTaken.exchange(true, std::memory_order_acq_rel)) {
        stackDepth.store(backtrace(stack.data(), kStackFrames), std::memory_order_release);
    }
}

// "binary(mangled+0x1f) [0x...]" with the name demangled where it can be.
std::string readable(const char* symbol) {
    std::string line(symbol);
    const auto open = line.find('(');
    const auto plus = line.find('+', open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) {
        return line;
    }
    int status = 0;
    const std::string mangled = line.substr(open + 1, plus - open - 1);
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? line.substr(0, open + 1) + name.get() + line.substr(plus) : line;
}

} // namespace

AudioThreadMark::AudioThreadMark() {
    markedAsAudio = true;
}

AudioThreadMark::~AudioThreadMark() {
    markedAsAudio = false;
}

RuleBreaks ruleBreaks() {
    auto count = [](velkin_audio_thread_break kind) {
        return counts[kind].load(std::memory_order_acquire);
    };
    return {count(velkin_allocation), count(velkin_free), count(velkin_lock), count(velkin_wait)};
}

void resetRuleBreaks() {
    for (auto& count : counts) {
        count.store(0, std::memory_order_release);
    }
    stackDepth.store(0, std::memory_order_release);
    stackTaken.store(false, std::memory_order_release);
}

std::string firstBreakStack() {
    const int depth = stackDepth.load(std::memory_order_acquire);
    if (depth == 0 || !unwinderLoaded) {
        return {};
    }
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(stack.data(), depth),
                                                         &std::free);
    std::ostringstream out;
    for (int i = 0; i < depth; ++i) {
        out << "  " << (symbols ? readable(symbols.get()[i]) : "?") << '\n';
    }
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const RuleBreaks& breaks) {
    return out << breaks.allocations << " allocations, " << breaks.frees << " frees, "
               << breaks.locks << " locks, " << breaks.waits << " futex waits";
}

} // namespace velkin::engine::testing

extern "C" void velkin_note_audio_thread_break(velkin_audio_thread_break kind) {
    using namespace velkin::engine::testing;
    if (!markedAsAudio || insideWatch != 0) {
        return;
    }
    ++insideWatch;
    counts[kind].fetch_add(1, std::memory_order_acq_rel);
    takeStack();
    --insideWatch;
}
