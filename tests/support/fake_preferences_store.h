#pragma once

#include "fake_steps.h"
#include "platform/preferences_store.h"

#include <QString>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace velkin {

using StoredValue = std::variant<std::int64_t, QString>;
using StoredValues = std::map<QString, StoredValue>;

// Logs "store.readInt(key)", "store.readText(key)", "store.writeInt(key, 3)" and
// "store.writeText(key, text)". A write is visible to reads at once; it counts as saved
// when its call completes (after its gate, if held), and saved() then shows it.
class FakePreferencesStore : public PreferencesStore {
  public:
    FakePreferencesStore(FakeSteps& steps, StoredValues values = {});

    std::optional<std::int64_t> readInt(const QString& key) const override;
    std::optional<QString> readText(const QString& key) const override;
    QCoro::Task<> writeInt(const QString& key, std::int64_t value) override;
    QCoro::Task<> writeText(const QString& key, const QString& value) override;

    // What reads see now.
    const StoredValues& values() const { return values_; }
    // What completed writes have saved.
    const StoredValues& saved() const { return saved_; }
    // The text saved under `key`, or nothing.
    std::optional<QString> savedText(const QString& key) const;
    std::optional<std::int64_t> savedInt(const QString& key) const;

  private:
    QCoro::Task<> write(QString key, StoredValue value, QString call);

    FakeSteps& steps_;
    StoredValues values_;
    StoredValues saved_;
};

// Logs "store.obtain()"; always gives the same store.
class FakePreferencesStoreProvider : public PreferencesStoreProvider {
  public:
    FakePreferencesStoreProvider(FakeSteps& steps, StoredValues values = {});
    QCoro::Task<PreferencesStore*> obtainStore() override;
    FakePreferencesStore& store() { return store_; }

  private:
    FakeSteps& steps_;
    FakePreferencesStore store_;
};

} // namespace velkin
