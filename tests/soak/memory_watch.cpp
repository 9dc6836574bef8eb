/*
 * Reads this process's memory figures and judges a series of samples for growth. flatnessFailures
 * holds every sample to its own engine bound, then passes those taken after warm-up to the heap
 * and resident set checks, which append a message for each failure. The heap check rests on a
 * least-squares fit that separates growth per operation from memory that follows the board's size.
 * Nothing is kept between calls, so the caller owns the series and must hand it over in time
 * order.
 */
#include "memory_watch.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; this compiler ships no header declaring it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace velkin {

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;
constexpr std::size_t rssMarginBytes = 48 * mebibyte;

std::string mib(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / mebibyte);
    return text;
}

// The two figures are counted separately, so the engine's may be the larger; the unsigned
// difference would then wrap to a huge value.
std::size_t heapOutsideEngine(const MemorySample& sample) {
    return sample.heapBytes > sample.engineBytes ? sample.heapBytes - sample.engineBytes : 0;
}

void checkEngineBounds(const std::vector<MemorySample>& samples, std::vector<std::string>& out) {
    for (const MemorySample& sample : samples) {
        if (sample.engineBytes > sample.engineBound) {
            out.push_back("engine holds " + mib(sample.engineBytes) + " at " +
                          std::to_string(sample.seconds) + " s, more than the board's " +
                          mib(sample.engineBound));
        }
    }
}

// Reading front() and back() is sound here, as growth is 0 for fewer than two samples. A shrinking
// heap gives a negative slope and passes.
void checkHeap(const std::vector<MemorySample>& after, std::vector<std::string>& out) {
    const double growth = heapGrowthPerOperation(after);
    if (growth > heapGrowthLimitBytes) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "heap outside the engine grows %.0f bytes per operation (limit %.0f) "
                      "over %zu operations",
                      growth, heapGrowthLimitBytes,
                      after.back().operations - after.front().operations);
        out.push_back(text);
    }
}

// Needs at least one sample. Only the last is held against the first, so a peak that has gone down
// again passes. Starting at 120 MiB with an engine peak of 10 MiB, the limit is 120 + 10 + 48 =
// 178 MiB.
void checkResidentSet(const std::vector<MemorySample>& after, std::vector<std::string>& out) {
    std::size_t largestEngine = 0;
    for (const MemorySample& sample : after) {
        largestEngine = std::max(largestEngine, sample.engineBytes);
    }
    const std::size_t limit = after.front().rssBytes + largestEngine + rssMarginBytes;
    if (after.back().rssBytes > limit) {
        out.push_back("resident set grew to " + mib(after.back().rssBytes) + ", above " +
                      mib(limit));
    }
}

} // namespace

std::size_t residentSetBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The kernel gives this figure in kB units of 1024 bytes; the text after the six
            // characters of the label starts with the number.
            std::istringstream fields(line.substr(6));
            std::size_t kib = 0;
            fields >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

std::size_t heapInUseBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfoInUseBytes();
#endif
}

std::size_t mallinfoInUseBytes() {
    return mallinfo2().uordblks;
}

std::string describe(const MemorySample& s) {
    char text[256];
    // The strings made by mib() live until the end of the full expression, so their c_str()
    // pointers hold throughout the call.
    std::snprintf(text, sizeof text,
                  "%6.0f s  channels %2zu  streams %2zu  engine %10s (bound %10s)  heap %10s  "
                  "mallinfo %10s  rss %10s",
                  s.seconds, s.channels, s.streams, mib(s.engineBytes).c_str(),
                  mib(s.engineBound).c_str(), mib(s.heapBytes).c_str(),
                  mib(s.mallinfoBytes).c_str(), mib(s.rssBytes).c_str());
    return text;
}

// Fits heap = base + a * operations + b * channels and returns a. Take operations 0, 1, 2,
// channels 2, 2, 3 and heap 2000, 2100, 3200: the result is 100 bytes per operation, with 1000 per
// channel set aside. A fit on operations alone would say 600.
double heapGrowthPerOperation(const std::vector<MemorySample>& samples) {
    if (samples.size() < 2) {
        return 0;
    }
    // Centred on their means, so that the intercept drops out of the fit.
    double meanOperations = 0, meanChannels = 0, meanHeap = 0;
    for (const MemorySample& s : samples) {
        meanOperations += static_cast<double>(s.operations);
        meanChannels += static_cast<double>(s.channels);
        meanHeap += static_cast<double>(heapOutsideEngine(s));
    }
    const auto n = static_cast<double>(samples.size());
    meanOperations /= n;
    meanChannels /= n;
    meanHeap /= n;
    double oo = 0, cc = 0, oc = 0, oh = 0, ch = 0;
    for (const MemorySample& s : samples) {
        const double o = static_cast<double>(s.operations) - meanOperations;
        const double c = static_cast<double>(s.channels) - meanChannels;
        const double h = static_cast<double>(heapOutsideEngine(s)) - meanHeap;
        oo += o * o;
        cc += c * c;
        oc += o * c;
        oh += o * h;
        ch += c * h;
    }
    // Every sample has the same operation count, so there is no slope to find.
    if (oo == 0) {
        return 0;
    }
    // Never above oo * cc, and near zero when the two counts move in step. The threshold below is
    // relative to oo * cc, so it does not depend on how large the counts are.
    const double determinant = oo * cc - oc * oc;
    // A board that never changed size (or changed in step with the count) explains nothing.
    if (determinant <= 1e-9 * oo * cc || cc == 0) {
        return oh / oo;
    }
    // Cramer's rule on the two normal equations; in the example above, (2/3 * 1200 - 1 * 766.7) /
    // (1/3) = 100.
    return (cc * oh - oc * ch) / determinant;
}

std::vector<std::string> flatnessFailures(const std::vector<MemorySample>& samples,
                                          double warmUpSeconds) {
    std::vector<std::string> failures;
    checkEngineBounds(samples, failures);
    std::vector<MemorySample> after;
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(after),
                 [&](const MemorySample& s) { return s.seconds >= warmUpSeconds; });
    // A run too short to judge counts as a failure, not as flat. The return also keeps front() and
    // back() in the checks below off an empty vector.
    if (after.size() < 2) {
        failures.push_back("too few samples after warm-up to judge");
        return failures;
    }
    checkHeap(after, failures);
    checkResidentSet(after, failures);
    return failures;
}

} // namespace velkin
