#pragma once

#include <filesystem>

namespace velkin::engine {

// Waits for a socket file to appear without polling: an inotify watch on the socket's folder,
// or on its nearest ancestor that exists yet, moved deeper as the folders appear. The owner
// puts fd() into its event loop.
class SocketWatch {
  public:
    explicit SocketWatch(std::filesystem::path socket);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // Readable when something was created in the watched folder; -1 if inotify is unavailable.
    int fd() const { return fd_; }
    // Starts (or moves) the watch. True if the socket is there already.
    bool arm();
    // Takes in what fd() announced and watches on; true if the socket is there now.
    bool changed();

  private:
    std::filesystem::path socket_;
    std::filesystem::path watched_;
    int fd_ = -1;
    int watch_ = -1;
};

} // namespace velkin::engine
