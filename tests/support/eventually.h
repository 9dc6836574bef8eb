#pragma once

#include <chrono>
#include <thread>

namespace velkin::testing {

// Polls until `condition` holds; false if it did not within `limit`. For what another thread
// (an output, a loader, a sound server) does in its own time.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5),
                std::chrono::milliseconds interval = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}

} // namespace velkin::testing
