/*
 * Hands every caller the same mutex, constructed on first call.
 */
#include "library_lock.h"

namespace velkin::assetgen {

std::mutex& libraryLock() {
    static std::mutex lock;
    return lock;
}

} // namespace velkin::assetgen
