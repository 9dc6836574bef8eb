#pragma once

// QCoro::waitFor never returns when the task fails (the failure is lost inside it), so tests
// wait through this: it runs the event loop until the task ends and rethrows its failure.

#include <QCoroTask>
#include <exception>

namespace velkin {

namespace detail {
struct TaskOutcome {
    std::exception_ptr failure;
};

inline QCoro::Task<TaskOutcome> outcomeOf(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (...) {
        co_return TaskOutcome{std::current_exception()};
    }
    co_return TaskOutcome{};
}
} // namespace detail

inline void awaitTask(QCoro::Task<> task) {
    const detail::TaskOutcome outcome = QCoro::waitFor(detail::outcomeOf(std::move(task)));
    if (outcome.failure) {
        std::rethrow_exception(outcome.failure);
    }
}

} // namespace velkin
