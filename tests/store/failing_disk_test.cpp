// A disk that fails under the store: full, failing, or taking part of each write. The old
// file must stay as it was, the failure must be told (to the write's caller and as the
// store's trouble), and the values must reach the disk once the disk takes them again.

#include "store_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkin {
namespace {

using namespace std::chrono_literals;
using testing_support::StoreFolder;
using Kind = StoreTrouble::Kind;

// Compared byte for byte after a failed save. Its k is 0, so a 1 read from the file later can only
// come from a save.
const QByteArray oldContent = R"({"board": "as it was", "k": 0})";

// Lets a fault spare the folder's descriptor and hit only the file's. A descriptor that fstat()
// refuses counts as no folder.
bool isFolder(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// One way for the disk to fail, installed on the calls while `failing` holds.
struct Fault {
    // Becomes the end of the test's name, so it has to be unique and hold only characters
    // GoogleTest accepts there.
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture. The calls they install
    // keep a reference to `failing`, which must outlive the store using them.
    void (*install)(FileCalls& calls, const std::atomic<bool>& failing);
    Kind shown;
};

void PrintTo(const Fault& value, std::ostream* out) {
    *out << value.name;
}

// Sets errno along with the -1, as a failing system call does. Faults for calls that return int
// cast the result.
ssize_t refuse(int error) {
    errno = error;
    return -1;
}

const Fault faults[] = {
    {"FullAtTheFirstByte",
     [](FileCalls& calls, const std::atomic<bool>& failing) {
         calls.write = [&failing](int fd, const void* data, size_t size) -> ssize_t {
             return failing ? refuse(ENOSPC) : FileCalls::systemWrite(fd, data, size);
         };
     },
     Kind::DiskFull},
    // As a tiny file system fills: part of the file goes in, then no more.
    {"FullPartWayThrough",
     [](FileCalls& calls, const std::atomic<bool>& failing) {
         // The count sits behind a shared_ptr so that copies of this callable share it, and so
         // that the lambda can change it without being mutable.
         calls.write = [&failing, taken = std::make_shared<size_t>(0)](int fd, const void* data,
                                                                       size_t size) -> ssize_t {
             if (!failing) {
                 return FileCalls::systemWrite(fd, data, size);
             }
             // With full 7-byte writes the count goes 7, 14, 21, and the fourth call is refused
             // with 21 bytes already in the file. Going back to 0 makes the next attempt fail part
             // way as well, not at its first byte.
             if (*taken >= 20) {
                 *taken = 0;
                 return refuse(ENOSPC);
             }
             const ssize_t wrote = FileCalls::systemWrite(fd, data, std::min<size_t>(size, 7));
             *taken += static_cast<size_t>(std::max<ssize_t>(wrote, 0));
             return wrote;
         };
     },
     Kind::DiskFull},
    {"WriteTakesNothing",
     [](FileCalls& calls, const std::atomic<bool>& failing) {
         calls.write = [&failing](int fd, const void* data, size_t size) -> ssize_t {
             // A result of 0 is no error and sets no errno, so the store has to notice it by
             // itself; a loop that simply went on until every byte was taken would never end.
             return failing ? 0 : FileCalls::systemWrite(fd, data, size);
         };
     },
     Kind::DiskFull},
    {"InputOutputErrorOnWrite",
     [](FileCalls& calls, const std::atomic<bool>& failing) {
         calls.write = [&failing](int fd, const void* data, size_t size) -> ssize_t {
             return failing ? refuse(EIO) : FileCalls::systemWrite(fd, data, size);
         };
     },
     Kind::WriteFailed},
    {"SyncFails",
     [](FileCalls& calls, const std::atomic<bool>& failing) {
         calls.fsync = [&failing](int fd) {
             // Every write has succeeded by now, so the store must not put the new content in
             // place before it knows the result of this call.
             return failing && !isFolder(fd) ? static_cast<int>(refuse(EIO))
                                             : FileCalls::systemFsync(fd);
         };
     },
     Kind::WriteFailed},
    // Network file systems report a full quota when the file is closed.
    {"QuotaFullOnClose",
     [](FileCalls& calls, const std::atomic<bool>& failing) {
         calls.close = [&failing](int fd) {
             // Asked before the close, since the descriptor can't be examined afterwards.
             const bool folder = isFolder(fd);
             // The descriptor is really closed even when a failure is reported, so repeated
             // attempts don't use up descriptors.
             const int closed = FileCalls::systemClose(fd);
             return failing && !folder ? static_cast<int>(refuse(EDQUOT)) : closed;
         };
     },
     Kind::DiskFull},
    {"FolderReadOnly",
     [](FileCalls& calls, const std::atomic<bool>& failing) {
         calls.open = [&failing](const char* path, int flags, mode_t mode) {
             // Opens without O_CREAT pass, so the old file can still be read while the fault
             // holds.
             return failing && (flags & O_CREAT) ? static_cast<int>(refuse(EROFS))
                                                 : FileCalls::systemOpen(path, flags, mode);
         };
     },
     Kind::FolderNotWritable},
    {"RenameRefused",
     [](FileCalls& calls, const std::atomic<bool>& failing) {
         // Fails at the last moment, with the new content already under another name; the check
         // for neighbours shows whether that file was cleaned up.
         calls.rename = [&failing](const char* from, const char* to) {
             return failing ? static_cast<int>(refuse(EACCES)) : FileCalls::systemRename(from, to);
         };
     },
     Kind::FolderNotWritable},
};

class FailingDisk : public testing::TestWithParam<Fault> {
  protected:
    // Puts the old file in place first, then opens a store whose calls already fail. A firstRetry
    // of an hour leaves trying again to the test; a few milliseconds let the store do it.
    std::unique_ptr<FilePreferencesStore> openFailing(std::chrono::milliseconds firstRetry) {
        folder_.put(oldContent);
        StoreOptions options;
        GetParam().install(options.calls, failing_);
        options.firstRetry = firstRetry;
        return folder_.open(std::move(options));
    }

    // Nothing left behind but the file itself.
    void expectOnlyTheOldFile() {
        EXPECT_EQ(folder_.content(), oldContent) << "a failed save changed the file";
        EXPECT_EQ(folder_.neighbours(), QStringList{"preferences.json"})
            << "a failed save left files behind";
    }

    StoreFolder folder_;
    // True from the start, so the first save meets the fault. As a fixture member it outlives the
    // store, which each test holds in a local variable.
    std::atomic<bool> failing_{true};
};

TEST_P(FailingDisk, KeepsTheOldFileAndSavesOnceTheDiskTakesItAgain) {
    auto store = openFailing(1h);
    EXPECT_THROW(waitForTask(store->writeInt("k", 1)), PlatformError);
    expectOnlyTheOldFile();
    EXPECT_EQ(store->trouble().kind, GetParam().shown);
    if (GetParam().shown == Kind::FolderNotWritable) {
        EXPECT_EQ(store->trouble().place, displayPath(QFile::encodeName(folder_.folder)));
    }
    EXPECT_EQ(store->readInt("k"), 1) << "the change is kept in memory";

    failing_ = false;
    // A different key is written, so k can reach the file only if the store kept it from the
    // failed save and writes all its values together.
    waitForTask(store->writeText("t", "next"));
    const QJsonObject saved = QJsonDocument::fromJson(folder_.content()).object();
    EXPECT_EQ(saved.value("k").toInteger(), 1) << "the change that failed was not written";
    EXPECT_EQ(saved.value("t").toString(), "next");
    EXPECT_EQ(store->trouble(), StoreTrouble{});
    EXPECT_EQ(folder_.neighbours(), QStringList{"preferences.json"});
}

// With no further change, the store tries again by itself.
TEST_P(FailingDisk, TriesAgainOnItsOwn) {
    auto store = openFailing(10ms);
    EXPECT_THROW(waitForTask(store->writeInt("k", 1)), PlatformError);
    failing_ = false;
    QElapsedTimer waited;
    waited.start();
    // The ten seconds bound the wait: if the trouble never clears, the checks below fail.
    while (store->trouble().kind != Kind::None && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(store->trouble(), StoreTrouble{});
    EXPECT_EQ(QJsonDocument::fromJson(folder_.content()).object().value("k").toInteger(), 1);
}

TEST_P(FailingDisk, SavingEverythingAtTheEndTriesOnceMoreAndSaysWhetherItWorked) {
    // With the retry an hour away, only saveEverything() can bring about another attempt.
    auto store = openFailing(1h);
    EXPECT_THROW(waitForTask(store->writeInt("k", 1)), PlatformError);
    EXPECT_THROW(waitForTask(store->saveEverything()), PlatformError);
    expectOnlyTheOldFile();

    failing_ = false;
    waitForTask(store->saveEverything());
    EXPECT_EQ(QJsonDocument::fromJson(folder_.content()).object().value("k").toInteger(), 1);
    EXPECT_EQ(store->trouble(), StoreTrouble{});
}

INSTANTIATE_TEST_SUITE_P(Table, FailingDisk, testing::ValuesIn(faults),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes that each take only a little, or are interrupted, still make the whole file.
TEST(FileStore, WritesTheWholeFileThroughShortAndInterruptedWrites) {
    StoreFolder folder;
    StoreOptions options;
    // Every third call is interrupted and the others take at most 3 bytes, so three calls move 6
    // bytes at most and the 5000 characters below need some 2500 calls.
    options.calls.write = [calls = 0](int fd, const void* data, size_t size) mutable -> ssize_t {
        if (++calls % 3 == 0) {
            return refuse(EINTR);
        }
        return FileCalls::systemWrite(fd, data, std::min<size_t>(size, 3));
    };
    auto store = folder.open(std::move(options));
    const QString text(5000, u'x');
    waitForTask(store->writeText("t", text));
    // A second store reads the text, so it comes from the file and not from the first store's
    // memory.
    EXPECT_EQ(folder.open()->readText("t"), text);
}

TEST(FileStore, SavingEverythingWithNothingNewWritesNothing) {
    StoreFolder folder;
    auto store = folder.open();
    waitForTask(store->writeInt("k", 1));
    // Writes are counted because writing the same values again would leave content that looks no
    // different.
    const std::uint64_t writes = store->fileWrites();
    waitForTask(store->saveEverything());
    EXPECT_EQ(store->fileWrites(), writes);
}

struct Recorded {
    std::vector<int> done;
};

// Notes n only after the write's task has completed. If that task throws, n is not noted and the
// exception passes to whoever awaits this one. `into` must outlive the task.
QCoro::Task<> record(QCoro::Task<> write, Recorded& into, int n) {
    co_await write;
    into.done.push_back(n);
}

// While changes keep coming, file writes wait for the spacing; each write's task completes
// only once a file write that holds it is done, and hurrying lets the waiting one go.
TEST(Spacing, ChangesThatKeepComingShareTheNextFileWrite) {
    StoreFolder folder;
    StoreOptions options;
    // An hour means that no second file write falls due during the test unless hurry() asks for
    // it.
    options.spacing = 1h;
    auto store = folder.open(std::move(options));
    waitForTask(store->writeInt("k", 1)); // after a quiet spell: written at once
    ASSERT_EQ(store->fileWrites(), 1u);

    Recorded recorded;
    std::vector<QCoro::Task<>> tasks;
    for (int n = 2; n <= 40; ++n) {
        // QCoro tasks start when they are called, so all 39 changes, 2 to 40, are under way before
        // the event loop runs again.
        tasks.push_back(record(store->writeInt("k", n), recorded, n));
    }
    QElapsedTimer waited;
    waited.start();
    // Gives a file write that comes too early the time to happen and be counted.
    while (waited.elapsed() < 100) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(store->fileWrites(), 1u) << "a file write did not wait for the spacing";
    EXPECT_TRUE(recorded.done.empty()) << "a write completed before it was on disk";

    store->hurry();
    for (auto& task : tasks) {
        waitForTask(std::move(task));
    }
    // One write for k = 1 and one shared by the 39 later changes.
    EXPECT_EQ(store->fileWrites(), 2u);
    std::vector<int> inOrder;
    for (int n = 2; n <= 40; ++n) {
        inOrder.push_back(n);
    }
    EXPECT_EQ(recorded.done, inOrder);
    EXPECT_EQ(folder.open()->readInt("k"), 40);
}

} // namespace
} // namespace velkin
