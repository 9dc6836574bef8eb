/*
 * Reads the preferences file at start and replaces it whole on each save. load() looks at what is
 * at the path before opening it, and turns an obstacle into a notice and, while it still stands, a
 * trouble; a file it cannot read or parse is renamed aside, not overwritten. save() goes through a
 * temporary file in the same folder: write, sync, close, rename, then sync the folder. What load()
 * leaves for save() is setAsideBeforeSaving_, set when the unreadable file could not be moved.
 */
#include "store/preferences_file.h"

#include "controller/strict_json.h"
#include "platform/notice.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkin {

namespace {

using Kind = StoreTrouble::Kind;

std::string reasonOf(int error) {
    return std::strerror(error);
}

// `place` is the folder when the folder stands in the way and the file otherwise; a full disk or
// quota names neither, and only the default case carries the system's text.
StoreTrouble troubleFor(int error, const NativePath& file, const NativePath& folder) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return {Kind::DiskFull, {}, {}};
    case EACCES:
    case EPERM:
    case EROFS:
        return {Kind::FolderNotWritable, displayPath(folder), {}};
    case ENOENT:
        return {Kind::FolderMissing, displayPath(folder), {}};
    case EISDIR:
        return {Kind::IsAFolder, displayPath(file), {}};
    default:
        return {Kind::WriteFailed, displayPath(file), QString::fromLocal8Bit(reasonOf(error))};
    }
}

// `step` failed with `error` while saving `file` in `folder`.
[[noreturn]] void failSaving(int error, const char* step, const NativePath& file,
                             const NativePath& folder) {
    throw SaveError("preferences file " + file.toStdString() + ": " + step + ": " + reasonOf(error),
                    troubleFor(error, file, folder));
}

bool exists(const NativePath& path) {
    struct stat info {};
    // lstat() does not follow links, so a link to nothing still counts as an existing name.
    return ::lstat(path.constData(), &info) == 0;
}

NativePath corruptName(const NativePath& file) {
    const QByteArray stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    NativePath name = file + ".corrupt-" + stamp;
    // rename() would replace a file of that name, so a second one within the same second gets
    // "-2", the next "-3".
    for (int n = 2; exists(name); ++n) {
        name = file + ".corrupt-" + stamp + '-' + QByteArray::number(n);
    }
    return name;
}

// `content` is set on success alone, and may be empty; `error` is the errno of a failed open or
// read, and stays 0 when notAFile is set.
struct Read {
    std::optional<QByteArray> content;
    int error = 0;
    // It was swapped for something else between the look and the opening.
    bool notAFile = false;
};

// Opened without blocking, so that a pipe put there after the look cannot hang the start.
Read readRegularFile(const NativePath& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return {std::nullopt, errno, false};
    }
    struct stat info {};
    // Asked of the open descriptor, not the path, so the answer is about the very file that is
    // read next.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {std::nullopt, 0, true};
    }
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return {std::nullopt, error, false};
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, got);
    }
    ::close(fd);
    return {std::move(content), 0, false};
}

StoreTrouble noticed(const std::string& notice, StoreTrouble trouble) {
    reportNotice(notice);
    return trouble;
}

// Where a save writes: the file a link at `path` names, or `path` itself.
struct Target {
    NativePath file;
    NativePath folder;
    bool ours; // no link: the folder is ours to create
};

// Worked out anew for each save, so a link changed meanwhile is followed. For a link to
// /data/p.json the file is that one, the folder /data and `ours` false; the link itself stays, and
// a missing folder makes the save fail.
Target targetOf(const NativePath& path) {
    const NativePath file = followLinks(path);
    return {file, folderOf(file), file == path};
}

// Climbs to the nearest folder that exists, then creates downwards: for /a/b/c with only /a
// present, first /a/b and then /a/b/c.
void makeFolders(const NativePath& folder, const FileCalls& calls) {
    if (folder == "/" || folder == "." || exists(folder)) {
        return;
    }
    makeFolders(folderOf(folder), calls);
    // EEXIST means the folder came into being after the look, which serves as well.
    if (calls.mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        failSaving(errno, "creating its folder", folder, folderOf(folder));
    }
}

// Only a file is replaced: a folder or a pipe put at the path stays, and the save fails.
void checkReplaceable(const NativePath& file) {
    struct stat info {};
    // A missing file passes too. Without this look the final rename would silently replace a pipe
    // or socket.
    if (::lstat(file.constData(), &info) != 0 || S_ISREG(info.st_mode)) {
        return;
    }
    const bool folder = S_ISDIR(info.st_mode);
    throw SaveError("preferences file " + file.toStdString() +
                        (folder ? ": it is a folder" : ": it is not a file"),
                    {folder ? Kind::IsAFolder : Kind::NotAFile, displayPath(file), {}});
}

// A file system that cannot sync a folder says so; the rename is then as safe as it gets.
bool syncUnsupported(int error) {
    return error == EINVAL || error == ENOTSUP || error == EBADF;
}

// The rename is a change to the folder, and is sure to last through a power cut only once the
// folder itself is synced.
void syncFolder(const NativePath& folder, const FileCalls& calls) {
    const int fd = calls.open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        failSaving(errno, "opening its folder to sync it", folder, folder);
    }
    const int synced = calls.fsync(fd);
    const int error = errno;
    calls.close(fd);
    if (synced != 0 && !syncUnsupported(error)) {
        failSaving(error, "syncing its folder", folder, folder);
    }
}

// A temporary file beside the one it replaces; removed unless it was renamed into place.
class TemporaryFile {
  public:
    TemporaryFile(const Target& target, const FileCalls& calls) : target_(target), calls_(calls) {
        // O_EXCL refuses a name already taken, so no existing file is opened here; a taken name
        // leads to another random one, and the 101st refusal in a row fails the save.
        for (int attempt = 0; fd_ < 0; ++attempt) {
            name_ = target.file + ".tmp-" +
                    QByteArray::number(QRandomGenerator::global()->generate(), 16);
            fd_ = calls.open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
                failSaving(errno, "creating a temporary file", target.file, target.folder);
            }
        }
    }
    // Runs on thrown failures as well; fd_ is -1 once closed, so nothing is closed twice.
    ~TemporaryFile() {
        if (fd_ >= 0) {
            calls_.close(fd_);
        }
        if (!renamed_) {
            ::unlink(name_.constData());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void writeWhole(const QByteArray& content) {
        const char* data = content.constData();
        std::size_t left = static_cast<std::size_t>(content.size());
        while (left > 0) {
            // May take only part: if it takes 600 of 1000 bytes, the loop goes on with the last
            // 400.
            const ssize_t wrote = calls_.write(fd_, data, left);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                // A write that takes nothing would otherwise be retried for ever.
                fail(wrote == 0 ? ENOSPC : errno, "writing");
            }
            data += wrote;
            left -= static_cast<std::size_t>(wrote);
        }
        // Whatever the umask, and whatever the old file's mode was.
        ::fchmod(fd_, 0600);
    }

    void syncAndClose() {
        // Must come before the rename, or a crash could leave the file's name on content that
        // never reached the disk.
        if (calls_.fsync(fd_) != 0) {
            fail(errno, "syncing");
        }
        const int closed = calls_.close(fd_);
        // Forgotten even when close() failed: the number may already belong to another file, and
        // the destructor must not close that.
        fd_ = -1;
        // Linux closes the descriptor even when close() is interrupted.
        if (closed != 0 && errno != EINTR) {
            fail(errno, "closing");
        }
    }

    void renameIntoPlace() {
        // The switch is atomic: a reader finds the old file or the new one, whole, and a failure
        // leaves the old.
        if (calls_.rename(name_.constData(), target_.file.constData()) != 0) {
            fail(errno, "replacing the file");
        }
        renamed_ = true;
    }

  private:
    [[noreturn]] void fail(int error, const char* step) {
        failSaving(error, step, target_.file, target_.folder);
    }

    const Target& target_;
    const FileCalls& calls_;
    NativePath name_;
    int fd_ = -1;
    bool renamed_ = false;
};

} // namespace

std::optional<QJsonObject> parsePreferences(const QByteArray& content) {
    const std::optional<QJsonDocument> document = readStrictJson(content);
    if (!document || !document->isObject()) {
        return std::nullopt;
    }
    return document->object();
}

QByteArray preferencesFileContent(const QJsonObject& values) {
    return QJsonDocument(values).toJson(QJsonDocument::Indented);
}

PreferencesFile::PreferencesFile(NativePath path, FileCalls calls)
    : path_(std::move(path)), calls_(std::move(calls)) {}

LoadedPreferences PreferencesFile::load() {
    const std::string named = "the preferences file " + path_.toStdString();
    const std::string afresh = "; the board starts afresh";
    struct stat entry {};
    // lstat() rather than stat(), so that a link to nothing is not mistaken for a first start.
    if (::lstat(path_.constData(), &entry) != 0) {
        if (errno == ENOENT) {
            return {}; // a first start
        }
        const std::string reason = reasonOf(errno);
        return {{},
                noticed(named + " cannot be read (" + reason + ")" + afresh,
                        {Kind::Unreadable, displayPath(path_), QString::fromLocal8Bit(reason)})};
    }
    struct stat info = entry;
    if (S_ISLNK(entry.st_mode) && ::stat(path_.constData(), &info) != 0) {
        // Kept now, because linkTarget() makes a system call of its own, which may change errno.
        const int error = errno;
        const NativePath target = linkTarget(path_);
        if (error == ENOENT) {
            return {{},
                    noticed(named + " is a link to " + target.toStdString() +
                                ", which does not exist" + afresh + ", and changes are saved there",
                            {Kind::DanglingLink, displayPath(path_), displayPath(target)})};
        }
        const std::string reason = reasonOf(error);
        return {{},
                noticed(named + " cannot be read (" + reason + ")" + afresh,
                        {Kind::Unreadable, displayPath(path_), QString::fromLocal8Bit(reason)})};
    }
    // The end of the links, so what is shown or moved aside is the file and not the link to it.
    const NativePath file = followLinks(path_);
    if (S_ISDIR(info.st_mode)) {
        return {{},
                noticed(named + " is a folder" + afresh + "; changes are saved once it is gone",
                        {Kind::IsAFolder, displayPath(file), {}})};
    }
    Read read;
    if (S_ISREG(info.st_mode)) {
        read = readRegularFile(path_);
    }
    if (!S_ISREG(info.st_mode) || read.notAFile) {
        return {{},
                noticed(named + " is not a file (a pipe, socket or device)" + afresh +
                            "; changes are saved once it is gone",
                        {Kind::NotAFile, displayPath(file), {}})};
    }
    // Moving a file asks for rights on its folder, not on the file, so even one that cannot be
    // read can often be set aside.
    if (!read.content) {
        const std::string reason = reasonOf(read.error);
        return {{},
                setAside(file, "cannot be read (" + reason + ")", QString::fromLocal8Bit(reason))};
    }
    std::optional<QJsonObject> values = parsePreferences(*read.content);
    if (!values) {
        return {{},
                setAside(file, "is not a valid preferences file",
                         QStringLiteral("it is not a valid preferences file"))};
    }
    return {std::move(*values), {}};
}

StoreTrouble PreferencesFile::setAside(const NativePath& file, const std::string& why,
                                       const QString& shownWhy) {
    const std::string named = "the preferences file " + file.toStdString() + " " + why;
    const NativePath aside = corruptName(file);
    if (calls_.rename(file.constData(), aside.constData()) == 0) {
        reportNotice(named + "; it was moved to " + aside.toStdString() +
                     ", and the board starts afresh");
        // No trouble to show: the path is free again for the next save.
        return {};
    }
    reportNotice(named + " and cannot be moved aside (" + reasonOf(errno) +
                 "); the board starts afresh, and the file is moved aside before it is replaced");
    setAsideBeforeSaving_ = true;
    return {Kind::Unreadable, displayPath(file), shownWhy};
}

void PreferencesFile::save(const QJsonObject& values) {
    const Target target = targetOf(path_);
    if (target.ours) {
        makeFolders(target.folder, calls_);
    }
    checkReplaceable(target.file);
    if (setAsideBeforeSaving_ && exists(target.file)) {
        const NativePath aside = corruptName(target.file);
        // Throwing here keeps both the unreadable file and the flag, so the next save tries the
        // move again.
        if (calls_.rename(target.file.constData(), aside.constData()) != 0) {
            failSaving(errno, "moving the unreadable file aside", target.file, target.folder);
        }
        reportNotice("the unreadable preferences file " + target.file.toStdString() +
                     " was moved to " + aside.toStdString());
    }
    // Cleared also when the file has vanished, or a later save would set aside the program's own
    // file.
    setAsideBeforeSaving_ = false;
    TemporaryFile temporary(target, calls_);
    temporary.writeWhole(preferencesFileContent(values));
    temporary.syncAndClose();
    temporary.renameIntoPlace();
    // If this throws, the new file is already in place; the save still counts as failed, since the
    // rename might not last.
    syncFolder(target.folder, calls_);
}

} // namespace velkin
