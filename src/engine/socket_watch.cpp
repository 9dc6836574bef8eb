#include "engine/socket_watch.h"

#include <array>
#include <sys/inotify.h>
#include <unistd.h>

namespace velkin::engine {

namespace {
constexpr std::uint32_t kEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool present(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}
} // namespace

SocketWatch::SocketWatch(std::filesystem::path socket)
    : socket_(std::move(socket)), fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

SocketWatch::~SocketWatch() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool SocketWatch::arm() {
    // Watch first, look second: a socket created in between still wakes us.
    std::filesystem::path folder = socket_.parent_path();
    while (!folder.empty() && folder != folder.root_path() && !present(folder)) {
        folder = folder.parent_path();
    }
    if (fd_ >= 0) {
        if (watch_ >= 0 && folder != watched_) {
            inotify_rm_watch(fd_, watch_);
        }
        // Adding a watch that exists only renews it (no event); a folder made anew gets a
        // new one, the kernel having dropped the old.
        watch_ = inotify_add_watch(fd_, folder.c_str(), kEvents);
        watched_ = folder;
    }
    return present(socket_);
}

bool SocketWatch::changed() {
    alignas(inotify_event) std::array<char, 4096> events;
    while (fd_ >= 0 && read(fd_, events.data(), events.size()) > 0) {
    }
    return arm();
}

} // namespace velkin::engine
