/*
 * Turns failures into text and gives tasks that nobody waits for a place to end. Such a task is
 * wrapped in a coroutine that registers it as in flight, awaits it and writes whatever it throws
 * to standard error.
 */
#include "platform/failure.h"

#include "platform/operations_in_flight.h"

#include <cstdio>

namespace velkin {

std::string describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

void reportUnhandledFailure(std::string_view operation, std::exception_ptr failure) {
    const std::string reason = describeFailure(failure);
    std::fprintf(stderr, "velkin-mixer: %.*s failed: %s\n", static_cast<int>(operation.size()),
                 operation.data(), reason.c_str());
    std::fflush(stderr);
}

namespace {
QCoro::Task<> runReported(std::string operation, QCoro::Task<> task) {
    // Released only when this frame ends, after a failure has been written, so drained() never
    // comes before this task's report.
    const OperationsInFlight::Ticket inFlight(OperationsInFlight::instance(), operation);
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledFailure(operation, std::current_exception());
    }
}
} // namespace

void startReported(std::string operation, QCoro::Task<> task) {
    // Tasks start eagerly; the wrapper frame lives until the inner task has finished.
    runReported(std::move(operation), std::move(task));
}

} // namespace velkin
