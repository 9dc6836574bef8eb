/*
 * Completes every orientation request without reading the list.
 */
#include "desktop_orientation.h"

namespace velkin {

QCoro::Task<> DesktopOrientationService::allowOrientations(std::vector<Orientation>) {
    // Without this, the body is no coroutine and returns no task.
    co_return;
}

} // namespace velkin
