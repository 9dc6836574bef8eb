#pragma once

// Counts what a thread does that an audio thread must never do, while the thread is marked
// as one. Linking this into a test executable replaces the C allocator's entry points and
// the POSIX lock calls for the whole process; unmarked threads pass straight through.

#include <ostream>
#include <string>

namespace velkin::engine::testing {

struct RuleBreaks {
    // malloc, calloc, realloc, the aligned allocators; operator new comes through malloc.
    long allocations = 0;
    long frees = 0;
    // Mutex, read-write lock, spin lock and semaphore acquisitions, taken or tried, whether
    // or not they had to wait: an uncontended lock here is a contended one on someone's
    // machine at the wrong moment.
    long locks = 0;
    // Futex waits made through syscall(): std::atomic::wait, C++ semaphores and latches,
    // Qt's mutexes. Glibc's own locks wait inside libc and show up as `locks` instead.
    long waits = 0;

    bool any() const { return allocations + frees + locks + waits != 0; }
};

std::ostream& operator<<(std::ostream& out, const RuleBreaks& breaks);

// Marks the calling thread as an audio thread for the life of the object.
class AudioThreadMark {
  public:
    AudioThreadMark();
    ~AudioThreadMark();
    AudioThreadMark(const AudioThreadMark&) = delete;
    AudioThreadMark& operator=(const AudioThreadMark&) = delete;
};

// Totals over every marked thread since the last reset.
RuleBreaks ruleBreaks();
void resetRuleBreaks();
// The call stack of the first break since the last reset, one frame a line; empty if none.
std::string firstBreakStack();

} // namespace velkin::engine::testing
