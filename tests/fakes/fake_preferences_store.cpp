/*
 * Keeps settings in memory as two maps: _values is what reads return, _saved is what has been
 * written to the end. A write changes the first at once and the second after its step completes,
 * so a test can hold or fail a write and still tell the two apart. The provider hands out a
 * pointer to its own store and must outlive its users.
 */
#include "fake_preferences_store.h"

namespace velkin {

namespace {

template <typename T> std::optional<T> valueOf(const StoredValues& values, const QString& key) {
    const auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    // A missing key gives nullopt, but a key of another kind throws: asking for text under a key
    // that holds an integer is an error, not an absent value.
    if (!std::holds_alternative<T>(found->second))
        throw StoredKindError("the saved setting " + key.toStdString() +
                              " holds another kind of value");
    return std::get<T>(found->second);
}

} // namespace

FakePreferencesStore::FakePreferencesStore(FakeSteps& steps, StoredValues values)
    : _steps(steps), _values(values), _saved(std::move(values)) {}

std::optional<std::int64_t> FakePreferencesStore::readInt(const QString& key) const {
    _steps.immediate(QStringLiteral("store.readInt(%1)").arg(key));
    return valueOf<std::int64_t>(_values, key);
}

std::optional<QString> FakePreferencesStore::readText(const QString& key) const {
    _steps.immediate(QStringLiteral("store.readText(%1)").arg(key));
    return valueOf<QString>(_values, key);
}

QCoro::Task<> FakePreferencesStore::writeInt(const QString& key, std::int64_t value) {
    return _write(key, value, QStringLiteral("store.writeInt(%1, %2)").arg(key).arg(value));
}

QCoro::Task<> FakePreferencesStore::writeText(const QString& key, const QString& value) {
    return _write(key, value, QStringLiteral("store.writeText(%1, %2)").arg(key, value));
}

// Key, value and call are copies, as the coroutine can outlast the references passed to writeInt()
// and writeText(). If the step throws, _saved keeps the old value while reads already give the new
// one.
QCoro::Task<> FakePreferencesStore::_write(QString key, StoredValue value, QString call) {
    _values[key] = value;
    co_await _steps.step(std::move(call));
    _saved[key] = std::move(value);
}

std::optional<QString> FakePreferencesStore::savedText(const QString& key) const {
    return valueOf<QString>(_saved, key);
}

std::optional<std::int64_t> FakePreferencesStore::savedInt(const QString& key) const {
    return valueOf<std::int64_t>(_saved, key);
}

FakePreferencesStoreProvider::FakePreferencesStoreProvider(FakeSteps& steps, StoredValues values)
    : _steps(steps), _store(steps, std::move(values)) {}

QCoro::Task<PreferencesStore*> FakePreferencesStoreProvider::obtainStore() {
    co_await _steps.step(QStringLiteral("store.obtain()"));
    co_return &_store;
}

} // namespace velkin
