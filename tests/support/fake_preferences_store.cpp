/*
 * Keeps two maps of settings in memory: what reads see, and what finished writes have saved. Both
 * start from the same values and differ while a write is held or after one has failed. Every read
 * and write is logged as a step first or along the way, so tests can make it fail.
 */
#include "fake_preferences_store.h"

namespace velkin {

namespace {

// A missing key gives nothing, but a key holding the other kind throws: reading text stored under
// an integer key is an error, not an absence.
template <typename T> std::optional<T> valueOf(const StoredValues& values, const QString& key) {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    if (!std::holds_alternative<T>(found->second)) {
        throw StoredKindError("the saved setting " + key.toStdString() +
                              " holds another kind of value");
    }
    return std::get<T>(found->second);
}

} // namespace

FakePreferencesStore::FakePreferencesStore(FakeSteps& steps, StoredValues values)
    : steps_(steps), values_(values), saved_(std::move(values)) {}

std::optional<std::int64_t> FakePreferencesStore::readInt(const QString& key) const {
    // The step comes before the lookup, so a fail rule throws whether or not the key exists. A
    // hold rule does not delay a read.
    steps_.immediate(QStringLiteral("store.readInt(%1)").arg(key));
    return valueOf<std::int64_t>(values_, key);
}

std::optional<QString> FakePreferencesStore::readText(const QString& key) const {
    steps_.immediate(QStringLiteral("store.readText(%1)").arg(key));
    return valueOf<QString>(values_, key);
}

QCoro::Task<> FakePreferencesStore::writeInt(const QString& key, std::int64_t value) {
    return write(key, value, QStringLiteral("store.writeInt(%1, %2)").arg(key).arg(value));
}

QCoro::Task<> FakePreferencesStore::writeText(const QString& key, const QString& value) {
    return write(key, value, QStringLiteral("store.writeText(%1, %2)").arg(key, value));
}

// With 2 saved and a write of 3 held, readInt gives 3 while savedInt still gives 2. If the step
// fails, the exception leaves before the last line, and the two stay apart. Parameters are by
// value because the coroutine can outlast the caller's references.
QCoro::Task<> FakePreferencesStore::write(QString key, StoredValue value, QString call) {
    values_[key] = value;
    co_await steps_.step(std::move(call));
    saved_[key] = std::move(value);
}

std::optional<QString> FakePreferencesStore::savedText(const QString& key) const {
    return valueOf<QString>(saved_, key);
}

std::optional<std::int64_t> FakePreferencesStore::savedInt(const QString& key) const {
    return valueOf<std::int64_t>(saved_, key);
}

FakePreferencesStoreProvider::FakePreferencesStoreProvider(FakeSteps& steps, StoredValues values)
    : steps_(steps), store_(steps, std::move(values)) {}

QCoro::Task<PreferencesStore*> FakePreferencesStoreProvider::obtainStore() {
    co_await steps_.step(QStringLiteral("store.obtain()"));
    co_return &store_;
}

} // namespace velkin
