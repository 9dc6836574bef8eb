/*
 * Keeps the values in memory, has a writer thread save them, and matches each save to the writes
 * it covers by number. Every submit() hands over all values under the next number. The outcome
 * comes back to the store's own thread in written(), which moves the counters, sets the trouble
 * and the retry, then resumes the coroutines waiting for that number or a lower one. Counters and
 * waiters are touched on that thread only, so they need no lock.
 */
#include "store/file_preferences_store.h"

#include <QJsonValue>
#include <QMetaObject>
#include <QVariant>
#include <algorithm>

namespace velkin {

namespace {

[[noreturn]] void wrongKind(const QString& key, const char* wanted) {
    throw StoredKindError("the saved setting " + key.toStdString() + " is not " + wanted);
}

bool holdsInteger(const QJsonValue& value) {
    // Qt's reader keeps integral numbers within the 64-bit range as integers, exactly.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

// The result refers to `file`, which must outlive it: the store declares file_ before writer_, so
// the writer is destroyed first.
PreferencesWriter::Save saveThrough(PreferencesFile& file, StoreOptions::Around around) {
    return [&file, around = std::move(around)](const QJsonObject& values) {
        const auto write = [&] { file.save(values); };
        if (around) {
            around(write);
        } else {
            write();
        }
    };
}

} // namespace

// options.calls is copied before options is moved from, because file_ is declared before options_;
// retryDelay_ comes after options_ and may read it.
FilePreferencesStore::FilePreferencesStore(NativePath path, StoreOptions options)
    : file_(std::make_unique<PreferencesFile>(std::move(path), options.calls)),
      options_(std::move(options)), retryDelay_(options_.firstRetry) {
    LoadedPreferences loaded = file_->load();
    values_ = preferenceValuesOf(loaded.values);
    trouble_ = loaded.trouble;
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        // A file write still under way reports for itself.
        if (durable_ < made_ && finished_ == made_) {
            submit();
        }
    });
    writer_ = std::make_unique<PreferencesWriter>(
        saveThrough(*file_, options_.aroundWrite),
        [this](const PreferencesWriter::Outcome& outcome) {
            // The outcome arrives on the writer's thread; queuing it on `this` runs written() on
            // the store's thread.
            QMetaObject::invokeMethod(
                this, [this, outcome] { written(outcome); }, Qt::QueuedConnection);
        },
        options_.spacing);
}

FilePreferencesStore::~FilePreferencesStore() = default;

std::optional<std::int64_t> FilePreferencesStore::readInt(const QString& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    const QJsonValue& value = found->second;
    if (!holdsInteger(value)) {
        wrongKind(key, "an integer");
    }
    return value.toInteger();
}

std::optional<QString> FilePreferencesStore::readText(const QString& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    const QJsonValue& value = found->second;
    if (!value.isString()) {
        wrongKind(key, "a text");
    }
    return value.toString();
}

QCoro::Task<> FilePreferencesStore::writeInt(const QString& key, std::int64_t value) {
    return write(key, QJsonValue(static_cast<qint64>(value)));
}

QCoro::Task<> FilePreferencesStore::writeText(const QString& key, const QString& value) {
    return write(key, QJsonValue(value));
}

QCoro::Task<> FilePreferencesStore::write(QString key, QJsonValue value) {
    values_.insert_or_assign(key, value);
    submit();
    // submit() has just raised made_, so the number waited for is that of the snapshot holding
    // this value.
    co_await Durable{*this, Waiter{made_, {}, {}}};
}

QCoro::Task<> FilePreferencesStore::saveEverything() {
    writer_->hurry();
    if (durable_ == made_) {
        co_return;
    }
    if (finished_ == made_) {
        submit(); // the newest values' file write failed: once more, now
    }
    co_await Durable{*this, Waiter{made_, {}, {}}};
}

void FilePreferencesStore::submit() {
    // A snapshot: later writes replace entries of ours, never the values it shares.
    writer_->submit(++made_, values_);
}

void FilePreferencesStore::Durable::await_suspend(std::coroutine_handle<> handle) {
    waiter.resume = handle;
    // The waiter lives in the suspended coroutine's frame, so its address holds until written()
    // resumes it.
    store.waiters_.push_back(&waiter);
}

void FilePreferencesStore::Durable::await_resume() const {
    if (!waiter.failure.isEmpty()) {
        throw PlatformError(waiter.failure.toStdString());
    }
}

void FilePreferencesStore::written(const PreferencesWriter::Outcome& outcome) {
    finished_ = std::max(finished_, outcome.upTo);
    if (outcome.failure.isEmpty()) {
        durable_ = std::max(durable_, outcome.upTo);
        retry_.stop();
        retryDelay_ = options_.firstRetry;
        setTrouble({});
    } else {
        setTrouble(outcome.trouble);
        retryLater();
    }
    // Numbers only grow, so the queue is sorted: with 3, 4 and 6 waiting, an outcome up to 5
    // resumes 3 and 4.
    while (!waiters_.empty() && waiters_.front()->number <= outcome.upTo) {
        Waiter* waiter = waiters_.front();
        // Taken off the queue first: resuming may end the coroutine and with it the waiter, or
        // queue a new one.
        waiters_.pop_front();
        waiter->failure = outcome.failure;
        waiter->resume.resume();
    }
}

void FilePreferencesStore::setTrouble(const StoreTrouble& trouble) {
    if (trouble == trouble_) {
        return;
    }
    trouble_ = trouble;
    if (troubleWatcher_) {
        troubleWatcher_();
    }
}

void FilePreferencesStore::retryLater() {
    // A further failure leaves a pending retry as it is; otherwise the waits run 1, 2, 4 seconds
    // and so on, up to 32 by default.
    if (retry_.isActive()) {
        return;
    }
    retry_.start(retryDelay_);
    retryDelay_ = std::min(retryDelay_ * 2, options_.longestRetry);
}

FilePreferencesStoreProvider::FilePreferencesStoreProvider(NativePath path, StoreOptions options)
    : path_(std::move(path)), options_(std::move(options)) {}
FilePreferencesStoreProvider::FilePreferencesStoreProvider()
    : FilePreferencesStoreProvider(defaultPreferencesPath()) {}
FilePreferencesStoreProvider::~FilePreferencesStoreProvider() = default;

QCoro::Task<PreferencesStore*> FilePreferencesStoreProvider::obtainStore() {
    // Loaded once, at start-up, before any window exists.
    if (!store_) {
        store_ = std::make_unique<FilePreferencesStore>(path_, options_);
    }
    co_return store_.get();
}

} // namespace velkin
