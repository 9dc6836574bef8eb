#pragma once

#include "platform/preferences_store.h"
#include "store/preferences_file.h"
#include "store/preferences_writer.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>

namespace velkin {

// How the store meets its file; tests change parts of it.
struct StoreOptions {
    // The system calls the file is written with.
    FileCalls calls;
    // Runs each file write on the writer's thread; tests hold it, stall it or fail it there.
    using Around = std::function<void(const std::function<void()>& write)>;
    Around aroundWrite;
    // File writes start at most this often while changes keep coming.
    std::chrono::milliseconds spacing{200};
    // After a failed file write the values are written again this long after it, then twice
    // as long after each failure, up to the longest.
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds longestRetry{32000};
};

// The preferences as one JSON object file: integers as JSON integers, texts as strings.
// Reads come from memory. A write changes memory at once and hands a snapshot to the
// writer thread; its task completes, on the GUI thread and in the order the writes were
// made, once a file write that contains it is durable, and fails when that file write
// failed. Keys other than ours are kept.
//
// Values that could not be written are kept and written again: with the next change, after
// a while (see StoreOptions), and by saveEverything() at the end. trouble() says what stands
// in the way until a file write succeeds.
//
// Kinds: a key read as an integer must hold a JSON number with an integral value in the
// signed 64-bit range (so 2, 2.0 and 2e0 all read as 2); 1.5, 1e30, 2^63, texts, booleans,
// null, arrays and objects are another kind. A key read as text must hold a JSON string.
class FilePreferencesStore : public QObject, public PreferencesStore {
    Q_OBJECT
  public:
    // Loads the file (see PreferencesFile::load).
    explicit FilePreferencesStore(NativePath path, StoreOptions options = {});
    ~FilePreferencesStore() override;

    std::optional<std::int64_t> readInt(const QString& key) const override;
    std::optional<QString> readText(const QString& key) const override;
    QCoro::Task<> writeInt(const QString& key, std::int64_t value) override;
    QCoro::Task<> writeText(const QString& key, const QString& value) override;
    StoreTrouble trouble() const override { return trouble_; }
    void watchTrouble(std::function<void()> changed) override { troubleWatcher_ = changed; }

    // From now on file writes follow each other without the spacing: the program is ending
    // and waits for them.
    void hurry() { writer_->hurry(); }
    // Completes once the newest values are durable, writing them again now if their last
    // file write failed; fails if they still cannot be written. Hurries, too.
    QCoro::Task<> saveEverything();

    const NativePath& path() const { return file_->path(); }
    // File writes finished so far (coalescing makes this smaller than the writes made).
    std::uint64_t fileWrites() const { return writer_->fileWrites(); }

  private:
    struct Waiter {
        std::uint64_t number;
        std::coroutine_handle<> resume;
        QString failure;
    };
    struct Durable {
        FilePreferencesStore& store;
        Waiter waiter;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const;
    };

    QCoro::Task<> write(QString key, QJsonValue value);
    void submit();
    void written(const PreferencesWriter::Outcome& outcome);
    void setTrouble(const StoreTrouble& trouble);
    void retryLater();

    std::unique_ptr<PreferencesFile> file_;
    PreferenceValues values_;
    StoreTrouble trouble_;
    std::function<void()> troubleWatcher_;
    const StoreOptions options_;
    std::chrono::milliseconds retryDelay_;
    QTimer retry_;
    // Numbers of snapshots: the newest made, the newest a file write has finished with, and
    // the newest written successfully.
    std::uint64_t made_ = 0;
    std::uint64_t finished_ = 0;
    std::uint64_t durable_ = 0;
    std::deque<Waiter*> waiters_;
    std::unique_ptr<PreferencesWriter> writer_; // last: its thread reports to the members above
};

// Gives the one store of the program, loading the file at the first request.
class FilePreferencesStoreProvider : public PreferencesStoreProvider {
  public:
    explicit FilePreferencesStoreProvider(NativePath path, StoreOptions options = {});
    FilePreferencesStoreProvider(); // the default path
    ~FilePreferencesStoreProvider() override;

    QCoro::Task<PreferencesStore*> obtainStore() override;
    // Nothing before the first request.
    FilePreferencesStore* store() const { return store_.get(); }

  private:
    NativePath path_;
    StoreOptions options_;
    std::unique_ptr<FilePreferencesStore> store_;
};

} // namespace velkin
