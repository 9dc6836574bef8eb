#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velkin {

struct MemorySample {
    double seconds = 0;          // rendered audio time
    std::size_t operations = 0;  // user operations done so far
    std::size_t channels = 0;    // board size
    std::size_t streams = 0;     // voices still playing from their file
    std::size_t engineBytes = 0; // what the engine says it holds
    std::size_t engineBound = 0; // decoded size of the board's distinct sounds, with slack
    std::size_t rssBytes = 0;
    std::size_t heapBytes = 0;     // allocator's bytes in use
    std::size_t mallinfoBytes = 0; // mallinfo2().uordblks (zero under some allocators)
};

std::size_t residentSetBytes();
std::size_t heapInUseBytes();
std::size_t mallinfoInUseBytes();

std::string describe(const MemorySample& sample);

// How many bytes the heap outside the engine gains per operation, with what the board's
// size explains taken out: the least-squares slope of that heap over the operation count,
// fitted together with the channel count.
double heapGrowthPerOperation(const std::vector<MemorySample>& samples);

// Steady growth the heap outside the engine may show per operation: far below a leak of a
// few hundred bytes per operation, far above what the fit's noise reaches.
constexpr double heapGrowthLimitBytes = 48;

// What the samples after `warmUpSeconds` say is wrong; empty when they are flat.
// Engine memory must stay within each sample's bound. The heap outside the engine must not
// grow per operation by more than the limit, and the resident set must not grow from the
// first sample after warm-up by more than the largest engine footprint seen plus a margin
// (freed pages are not always returned).
std::vector<std::string> flatnessFailures(const std::vector<MemorySample>& samples,
                                          double warmUpSeconds);

} // namespace velkin
