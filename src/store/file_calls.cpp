/*
 * Passes each call straight to the system, with no retry and no error handling: results and errno
 * reach the caller as the system left them, so interrupted calls and partial writes are the
 * caller's to handle.
 */
#include "store/file_calls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkin {

int FileCalls::systemOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t FileCalls::systemWrite(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int FileCalls::systemFsync(int fd) {
    return ::fsync(fd);
}

int FileCalls::systemClose(int fd) {
    return ::close(fd);
}

int FileCalls::systemRename(const char* from, const char* to) {
    return std::rename(from, to);
}

int FileCalls::systemMkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}

} // namespace velkin
