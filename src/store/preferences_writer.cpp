/*
 * Hands preference snapshots from callers to one background thread, which saves them one after
 * another. Callers leave a snapshot under the mutex and signal the thread; it waits out the
 * spacing, takes whatever is newest by then, and saves it with the mutex released. The outcome,
 * good or bad, goes to the callback on that same thread.
 */
#include "store/preferences_writer.h"

#include "store/preferences_file.h"

#include <exception>
#include <pthread.h>

namespace velkin {

PreferenceValues preferenceValuesOf(const QJsonObject& object) {
    PreferenceValues values;
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        values.emplace(entry.key(), entry.value());
    }
    return values;
}

QJsonObject jsonObjectOf(const PreferenceValues& values) {
    QJsonObject object;
    for (const auto& [key, value] : values) {
        object.insert(key, value);
    }
    return object;
}

PreferencesWriter::PreferencesWriter(Save save, Written written, std::chrono::milliseconds spacing)
    : save_(std::move(save)), written_(std::move(written)), spacing_(spacing),
      thread_([this] { run(); }) {}

// The join lasts until a save in progress and a snapshot still waiting are both written and
// reported, so whatever the two callbacks use must outlive this object.
PreferencesWriter::~PreferencesWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

// A replaced snapshot gets no outcome of its own: if 5, 6 and 7 arrive during the write of 4, the
// next outcome says 7 and covers all three.
void PreferencesWriter::submit(std::uint64_t number, PreferenceValues values) {
    {
        std::lock_guard lock(mutex_);
        waiting_ = Snapshot{number, std::move(values)};
    }
    wake_.notify_one();
}

void PreferencesWriter::hurry() {
    {
        std::lock_guard lock(mutex_);
        hurrying_ = true;
    }
    wake_.notify_one();
}

std::uint64_t PreferencesWriter::fileWrites() const {
    std::lock_guard lock(mutex_);
    return fileWrites_;
}

void PreferencesWriter::run() {
    // So that figures and tools can tell its time from the GUI thread's.
    pthread_setname_np(pthread_self(), "velkin-store");
    for (;;) {
        std::optional<Snapshot> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return waiting_ || stopping_; });
            // Tests for a snapshot rather than `stopping_`, so one left at shutdown is written
            // first and the following pass returns.
            if (!waiting_) {
                return;
            }
            // Newer snapshots keep replacing the waiting one meanwhile.
            wake_.wait_until(lock, nextStart_, [this] { return hurrying_ || stopping_; });
            next.swap(waiting_);
            // Counted from the start of a write: with a spacing of 500 ms and a save of 200 ms,
            // the next may start 300 ms after it ends.
            nextStart_ = Clock::now() + spacing_;
        }
        const Outcome outcome = write(*next);
        {
            // The lock is dropped again before the callback, which may therefore call submit() or
            // fileWrites(). Failed writes count too.
            std::lock_guard lock(mutex_);
            ++fileWrites_;
        }
        written_(outcome);
    }
}

// Turns whatever the save throws into an outcome, because an exception leaving the thread's
// function would end the program.
PreferencesWriter::Outcome PreferencesWriter::write(const Snapshot& snapshot) {
    try {
        save_(jsonObjectOf(snapshot.values));
        return {snapshot.number, {}, {}};
    } catch (const SaveError& e) {
        return {snapshot.number, QString::fromLocal8Bit(e.what()), e.trouble()};
    } catch (const std::exception& e) {
        return {snapshot.number,
                QString::fromLocal8Bit(e.what()),
                {StoreTrouble::Kind::WriteFailed, {}, QString::fromLocal8Bit(e.what())}};
    } catch (...) {
        return {snapshot.number,
                QStringLiteral("unknown failure"),
                {StoreTrouble::Kind::WriteFailed, {}, QStringLiteral("unknown failure")}};
    }
}

} // namespace velkin
