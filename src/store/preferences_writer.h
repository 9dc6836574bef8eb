#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace velkin {

// The values by key. Copying it is cheap (a few nodes, shared value data), so every write
// can hand the writer a snapshot; a QJsonObject would instead copy all of its bytes.
using PreferenceValues = std::map<QString, QJsonValue>;

// The values of a file's object, and the object a file is written from. Entries are taken
// in the object's own order (QJsonObject's key lookup misorders keys that mix characters
// beyond the BMP with unpaired surrogates; walking it does not).
PreferenceValues preferenceValuesOf(const QJsonObject& object);
QJsonObject jsonObjectOf(const PreferenceValues& values);

// Writes snapshots of the preferences to disk on a thread of its own, so the GUI thread
// never waits on the disk. While one file write is under way, newer snapshots replace the
// waiting one: the next file write carries every change made meanwhile.
class PreferencesWriter {
  public:
    // Replaces the file with a snapshot; throws on failure. Tests pass their own.
    using Save = std::function<void(const QString& path, const QJsonObject& values)>;
    // Called on the writer's thread after each file write, with the number of the newest
    // snapshot it carried and, if it failed, the reason.
    using Written = std::function<void(std::uint64_t upTo, const QString& failure)>;

    PreferencesWriter(QString path, Save save, Written written);
    // Finishes the waiting snapshot, if any, then stops: a change made just before the
    // program ends still reaches the disk.
    ~PreferencesWriter();
    PreferencesWriter(const PreferencesWriter&) = delete;
    PreferencesWriter& operator=(const PreferencesWriter&) = delete;

    void submit(std::uint64_t number, PreferenceValues values);
    std::uint64_t fileWrites() const { return _fileWrites.load(); }

  private:
    struct Snapshot {
        std::uint64_t number;
        PreferenceValues values;
    };
    void _run();

    const QString _path;
    const Save _save;
    const Written _written;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::optional<Snapshot> _waiting;
    bool _stopping = false;
    std::atomic<std::uint64_t> _fileWrites{0};
    std::thread _thread; // last: started once everything above exists
};

} // namespace velkin
