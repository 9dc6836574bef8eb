/*
 * Waits in a nested event loop while a second coroutine awaits the task and hands any failure back
 * to the caller.
 */
#include "platform/wait_for_task.h"

#include <QEventLoop>
#include <exception>

namespace velkin {

namespace {

struct Completion {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
};

QCoro::Task<> awaitInto(QCoro::Task<> task, Completion* completion) {
    try {
        co_await std::move(task);
    } catch (...) {
        completion->failure = std::current_exception();
    }
    completion->done = true;
    completion->loop.quit();
}

} // namespace

void waitForTask(QCoro::Task<> task) {
    Completion completion;
    QCoro::Task<> watcher = awaitInto(std::move(task), &completion);
    // A task that finished at once has already called quit(), which a loop not yet running
    // ignores; exec() would then never return.
    if (!completion.done) {
        completion.loop.exec();
    }
    if (completion.failure) {
        std::rethrow_exception(completion.failure);
    }
}

} // namespace velkin
