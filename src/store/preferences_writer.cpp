#include "preferences_writer.h"

#include "preferences_file.h"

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
    : _save(std::move(save)), _written(std::move(written)), _spacing(spacing),
      _thread([this] { _run(); }) {}

PreferencesWriter::~PreferencesWriter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

void PreferencesWriter::submit(std::uint64_t number, PreferenceValues values) {
    {
        std::lock_guard lock(_mutex);
        _waiting = Snapshot{number, std::move(values)};
    }
    _wake.notify_one();
}

void PreferencesWriter::hurry() {
    {
        std::lock_guard lock(_mutex);
        _hurrying = true;
    }
    _wake.notify_one();
}

std::uint64_t PreferencesWriter::fileWrites() const {
    std::lock_guard lock(_mutex);
    return _fileWrites;
}

void PreferencesWriter::_run() {
    // So that figures and tools can tell its time from the GUI thread's.
    pthread_setname_np(pthread_self(), "velkin-store");
    for (;;) {
        std::optional<Snapshot> next;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _waiting || _stopping; });
            if (!_waiting) {
                return;
            }
            // Newer snapshots keep replacing the waiting one meanwhile.
            _wake.wait_until(lock, _nextStart, [this] { return _hurrying || _stopping; });
            next.swap(_waiting);
            _nextStart = Clock::now() + _spacing;
        }
        const Outcome outcome = _write(*next);
        {
            std::lock_guard lock(_mutex);
            ++_fileWrites;
        }
        _written(outcome);
    }
}

PreferencesWriter::Outcome PreferencesWriter::_write(const Snapshot& snapshot) {
    try {
        _save(jsonObjectOf(snapshot.values));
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
