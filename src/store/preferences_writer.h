#pragma once

#include "platform/preferences_store.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <chrono>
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
// never waits on the disk. A file write starts at most once per `spacing`: while changes
// keep coming (a dragged slider), each newer snapshot replaces the waiting one, and the
// next file write carries every change made meanwhile. A snapshot that comes after a quiet
// spell is written at once.
class PreferencesWriter {
  public:
    // Replaces the file with a snapshot; throws on failure (a SaveError says what to tell).
    using Save = std::function<void(const QJsonObject& values)>;
    struct Outcome {
        // The newest snapshot the file write carried.
        std::uint64_t upTo = 0;
        // Empty when it succeeded.
        QString failure;
        StoreTrouble trouble;
    };
    // Called on the writer's thread after each file write.
    using Written = std::function<void(const Outcome& outcome)>;

    PreferencesWriter(Save save, Written written, std::chrono::milliseconds spacing);
    // Finishes the waiting snapshot, if any, at once, then stops: a change made just before
    // the program ends still reaches the disk.
    ~PreferencesWriter();
    PreferencesWriter(const PreferencesWriter&) = delete;
    PreferencesWriter& operator=(const PreferencesWriter&) = delete;

    void submit(std::uint64_t number, PreferenceValues values);
    // From now on every snapshot is written as soon as the one before has finished: the
    // program is ending and waits for it.
    void hurry();
    std::uint64_t fileWrites() const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Snapshot {
        std::uint64_t number;
        PreferenceValues values;
    };
    void run();
    Outcome write(const Snapshot& snapshot);

    const Save save_;
    const Written written_;
    const std::chrono::milliseconds spacing_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Snapshot> waiting_;
    bool stopping_ = false;
    bool hurrying_ = false;
    Clock::time_point nextStart_{};
    std::uint64_t fileWrites_ = 0;
    std::thread thread_; // last: started once everything above exists
};

} // namespace velkin
