#pragma once

#include "preferences_store.h"
#include "preferences_writer.h"

#include <QJsonObject>
#include <QObject>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>

namespace velkin {

// The preferences as one JSON object file: integers as JSON integers, texts as strings.
// Reads come from memory. A write changes memory at once and hands a snapshot to the
// writer thread; its task completes, on the GUI thread and in the order the writes were
// made, once a file write that contains it is durable. Keys other than ours are kept.
//
// Kinds: a key read as an integer must hold a JSON number with an integral value in the
// signed 64-bit range (so 2, 2.0 and 2e0 all read as 2); 1.5, 1e30, 2^63, texts, booleans,
// null, arrays and objects are another kind. A key read as text must hold a JSON string.
class FilePreferencesStore : public QObject, public PreferencesStore {
    Q_OBJECT
  public:
    FilePreferencesStore(QString path, const QJsonObject& values,
                         PreferencesWriter::Save save = nullptr);
    ~FilePreferencesStore() override;

    std::optional<std::int64_t> readInt(const QString& key) const override;
    std::optional<QString> readText(const QString& key) const override;
    QCoro::Task<> writeInt(const QString& key, std::int64_t value) override;
    QCoro::Task<> writeText(const QString& key, const QString& value) override;

    const QString& path() const { return _path; }
    // File writes finished so far (coalescing makes this smaller than the writes made).
    std::uint64_t fileWrites() const { return _writer->fileWrites(); }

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

    QCoro::Task<> _write(QString key, QJsonValue value);
    void _written(std::uint64_t upTo, const QString& failure);

    const QString _path;
    PreferenceValues _values;
    std::uint64_t _made = 0;
    std::deque<Waiter*> _waiters;
    std::unique_ptr<PreferencesWriter> _writer; // last: its thread reports to the members above
};

// Gives the one store of the program, loading the file at the first request.
class FilePreferencesStoreProvider : public PreferencesStoreProvider {
  public:
    explicit FilePreferencesStoreProvider(QString path);
    FilePreferencesStoreProvider(); // the default path
    ~FilePreferencesStoreProvider() override;

    QCoro::Task<PreferencesStore*> obtainStore() override;
    // Nothing before the first request.
    FilePreferencesStore* store() const { return _store.get(); }

  private:
    QString _path;
    std::unique_ptr<FilePreferencesStore> _store;
};

} // namespace velkin
