/*
 * Works out where the preferences file is and which file a link there leads to, on raw bytes
 * throughout; only displayPath() makes text of them. The home folder comes from the environment
 * first, then from the user database.
 */
#include "store/native_path.h"

#include <climits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace velkin {

namespace {

NativePath homeFolder() {
    NativePath home = qgetenv("HOME");
    if (!home.isEmpty()) {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return NativePath(entry->pw_dir);
    }
    return NativePath("/");
}

// A lone "/" stays: "/home/a//" becomes "/home/a", and "//" becomes "/".
NativePath withoutTrailingSlashes(NativePath path) {
    while (path.size() > 1 && path.endsWith('/')) {
        path.chop(1);
    }
    return path;
}

} // namespace

NativePath defaultPreferencesPath() {
    NativePath base = qgetenv("XDG_CONFIG_HOME");
    if (!base.startsWith('/')) {
        base = withoutTrailingSlashes(homeFolder()) + "/.config";
    }
    base = withoutTrailingSlashes(base);
    // A base of "/" is dropped, or the path would begin with two slashes.
    return (base == "/" ? NativePath() : base) + "/velkin-mixer/preferences.json";
}

NativePath folderOf(const NativePath& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return NativePath(".");
    }
    return slash == 0 ? NativePath("/") : path.left(slash);
}

NativePath linkTarget(const NativePath& path) {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = ::readlink(path.constData(), buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink() cuts a long target short without saying so, so a full buffer may hold only
        // part of it: ask again with twice the room.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return NativePath(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

NativePath followLinks(const NativePath& path) {
    NativePath current = path;
    for (int links = 0; links < 40; ++links) {
        const NativePath target = linkTarget(current);
        if (target.isEmpty()) {
            return current;
        }
        // A relative target counts from the link's own folder: "../b/p" in the link "/a/l" gives
        // "/a/../b/p".
        current = target.startsWith('/') ? target : folderOf(current) + '/' + target;
    }
    return current;
}

QString displayPath(const NativePath& path) {
    const NativePath home = withoutTrailingSlashes(homeFolder());
    // The added slash keeps "/home/ab/x" from matching the home "/home/a".
    if (home != "/" && path.startsWith(home + '/')) {
        return QStringLiteral("~") + QString::fromLocal8Bit(path.mid(home.size()));
    }
    return QString::fromLocal8Bit(path);
}

} // namespace velkin
