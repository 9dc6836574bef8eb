#include "file_preferences_store.h"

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

FilePreferencesStore::FilePreferencesStore(NativePath path, StoreOptions options)
    : _file(std::make_unique<PreferencesFile>(std::move(path), options.calls)),
      _options(std::move(options)), _retryDelay(_options.firstRetry) {
    LoadedPreferences loaded = _file->load();
    _values = preferenceValuesOf(loaded.values);
    _trouble = loaded.trouble;
    _retry.setSingleShot(true);
    connect(&_retry, &QTimer::timeout, this, [this] {
        // A file write still under way reports for itself.
        if (_durable < _made && _finished == _made) {
            _submit();
        }
    });
    _writer = std::make_unique<PreferencesWriter>(
        saveThrough(*_file, _options.aroundWrite),
        [this](const PreferencesWriter::Outcome& outcome) {
            QMetaObject::invokeMethod(
                this, [this, outcome] { _written(outcome); }, Qt::QueuedConnection);
        },
        _options.spacing);
}

FilePreferencesStore::~FilePreferencesStore() = default;

std::optional<std::int64_t> FilePreferencesStore::readInt(const QString& key) const {
    const auto found = _values.find(key);
    if (found == _values.end()) {
        return std::nullopt;
    }
    const QJsonValue& value = found->second;
    if (!holdsInteger(value)) {
        wrongKind(key, "an integer");
    }
    return value.toInteger();
}

std::optional<QString> FilePreferencesStore::readText(const QString& key) const {
    const auto found = _values.find(key);
    if (found == _values.end()) {
        return std::nullopt;
    }
    const QJsonValue& value = found->second;
    if (!value.isString()) {
        wrongKind(key, "a text");
    }
    return value.toString();
}

QCoro::Task<> FilePreferencesStore::writeInt(const QString& key, std::int64_t value) {
    return _write(key, QJsonValue(static_cast<qint64>(value)));
}

QCoro::Task<> FilePreferencesStore::writeText(const QString& key, const QString& value) {
    return _write(key, QJsonValue(value));
}

QCoro::Task<> FilePreferencesStore::_write(QString key, QJsonValue value) {
    _values.insert_or_assign(key, value);
    _submit();
    co_await Durable{*this, Waiter{_made, {}, {}}};
}

QCoro::Task<> FilePreferencesStore::saveEverything() {
    _writer->hurry();
    if (_durable == _made) {
        co_return;
    }
    if (_finished == _made) {
        _submit(); // the newest values' file write failed: once more, now
    }
    co_await Durable{*this, Waiter{_made, {}, {}}};
}

void FilePreferencesStore::_submit() {
    // A snapshot: later writes replace entries of ours, never the values it shares.
    _writer->submit(++_made, _values);
}

void FilePreferencesStore::Durable::await_suspend(std::coroutine_handle<> handle) {
    waiter.resume = handle;
    store._waiters.push_back(&waiter);
}

void FilePreferencesStore::Durable::await_resume() const {
    if (!waiter.failure.isEmpty()) {
        throw PlatformError(waiter.failure.toStdString());
    }
}

void FilePreferencesStore::_written(const PreferencesWriter::Outcome& outcome) {
    _finished = std::max(_finished, outcome.upTo);
    if (outcome.failure.isEmpty()) {
        _durable = std::max(_durable, outcome.upTo);
        _retry.stop();
        _retryDelay = _options.firstRetry;
        _setTrouble({});
    } else {
        _setTrouble(outcome.trouble);
        _retryLater();
    }
    while (!_waiters.empty() && _waiters.front()->number <= outcome.upTo) {
        Waiter* waiter = _waiters.front();
        _waiters.pop_front();
        waiter->failure = outcome.failure;
        waiter->resume.resume();
    }
}

void FilePreferencesStore::_setTrouble(const StoreTrouble& trouble) {
    if (trouble == _trouble) {
        return;
    }
    _trouble = trouble;
    if (_troubleWatcher) {
        _troubleWatcher();
    }
}

void FilePreferencesStore::_retryLater() {
    if (_retry.isActive()) {
        return;
    }
    _retry.start(_retryDelay);
    _retryDelay = std::min(_retryDelay * 2, _options.longestRetry);
}

FilePreferencesStoreProvider::FilePreferencesStoreProvider(NativePath path, StoreOptions options)
    : _path(std::move(path)), _options(std::move(options)) {}
FilePreferencesStoreProvider::FilePreferencesStoreProvider()
    : FilePreferencesStoreProvider(defaultPreferencesPath()) {}
FilePreferencesStoreProvider::~FilePreferencesStoreProvider() = default;

QCoro::Task<PreferencesStore*> FilePreferencesStoreProvider::obtainStore() {
    // Loaded once, at start-up, before any window exists.
    if (!_store) {
        _store = std::make_unique<FilePreferencesStore>(_path, _options);
    }
    co_return _store.get();
}

} // namespace velkin
