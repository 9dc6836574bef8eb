#include "file_preferences_store.h"

#include "preferences_file.h"

#include <QJsonValue>
#include <QMetaObject>
#include <QVariant>

namespace velkin {

namespace {

[[noreturn]] void wrongKind(const QString& key, const char* wanted) {
    throw StoredKindError("the saved setting " + key.toStdString() + " is not " + wanted);
}

bool holdsInteger(const QJsonValue& value) {
    // Qt's reader keeps integral numbers within the 64-bit range as integers, exactly.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

} // namespace

FilePreferencesStore::FilePreferencesStore(QString path, const QJsonObject& values,
                                           PreferencesWriter::Save save)
    : _path(std::move(path)), _values(preferenceValuesOf(values)) {
    if (!save)
        save = savePreferencesFile;
    _writer = std::make_unique<PreferencesWriter>(
        _path, std::move(save), [this](std::uint64_t upTo, const QString& failure) {
            QMetaObject::invokeMethod(
                this, [this, upTo, failure] { _written(upTo, failure); }, Qt::QueuedConnection);
        });
}

FilePreferencesStore::~FilePreferencesStore() = default;

std::optional<std::int64_t> FilePreferencesStore::readInt(const QString& key) const {
    const auto found = _values.find(key);
    if (found == _values.end())
        return std::nullopt;
    const QJsonValue& value = found->second;
    if (!holdsInteger(value))
        wrongKind(key, "an integer");
    return value.toInteger();
}

std::optional<QString> FilePreferencesStore::readText(const QString& key) const {
    const auto found = _values.find(key);
    if (found == _values.end())
        return std::nullopt;
    const QJsonValue& value = found->second;
    if (!value.isString())
        wrongKind(key, "a text");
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
    const std::uint64_t number = ++_made;
    // A snapshot: later writes replace entries of ours, never the values it shares.
    _writer->submit(number, _values);
    co_await Durable{*this, Waiter{number, {}, {}}};
}

void FilePreferencesStore::Durable::await_suspend(std::coroutine_handle<> handle) {
    waiter.resume = handle;
    store._waiters.push_back(&waiter);
}

void FilePreferencesStore::Durable::await_resume() const {
    if (!waiter.failure.isEmpty())
        throw PlatformError(waiter.failure.toStdString());
}

void FilePreferencesStore::_written(std::uint64_t upTo, const QString& failure) {
    while (!_waiters.empty() && _waiters.front()->number <= upTo) {
        Waiter* waiter = _waiters.front();
        _waiters.pop_front();
        waiter->failure = failure;
        waiter->resume.resume();
    }
}

FilePreferencesStoreProvider::FilePreferencesStoreProvider(QString path) : _path(std::move(path)) {}
FilePreferencesStoreProvider::FilePreferencesStoreProvider()
    : FilePreferencesStoreProvider(defaultPreferencesPath()) {}
FilePreferencesStoreProvider::~FilePreferencesStoreProvider() = default;

QCoro::Task<PreferencesStore*> FilePreferencesStoreProvider::obtainStore() {
    // Loaded once, at start-up, before any window exists.
    if (!_store)
        _store = std::make_unique<FilePreferencesStore>(_path, loadPreferencesFile(_path));
    co_return _store.get();
}

} // namespace velkin
