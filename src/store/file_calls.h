#pragma once

#include <functional>
#include <sys/types.h>

namespace velkin {

// The system calls that writing the preferences file is made of. The program uses the real
// ones; tests replace some to fail the way a full or failing disk does (ENOSPC, EIO, writes
// that take only part of what they are given). Each returns and sets errno as the real one.
struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open = systemOpen;
    std::function<ssize_t(int fd, const void* data, size_t size)> write = systemWrite;
    std::function<int(int fd)> fsync = systemFsync;
    std::function<int(int fd)> close = systemClose;
    std::function<int(const char* from, const char* to)> rename = systemRename;
    std::function<int(const char* path, mode_t mode)> mkdir = systemMkdir;

    static int systemOpen(const char* path, int flags, mode_t mode);
    static ssize_t systemWrite(int fd, const void* data, size_t size);
    static int systemFsync(int fd);
    static int systemClose(int fd);
    static int systemRename(const char* from, const char* to);
    static int systemMkdir(const char* path, mode_t mode);
};

} // namespace velkin
