#include "preferences_writer.h"

#include <exception>

namespace velkin {

PreferenceValues preferenceValuesOf(const QJsonObject& object) {
    PreferenceValues values;
    for (auto entry = object.begin(); entry != object.end(); ++entry)
        values.emplace(entry.key(), entry.value());
    return values;
}

QJsonObject jsonObjectOf(const PreferenceValues& values) {
    QJsonObject object;
    for (const auto& [key, value] : values)
        object.insert(key, value);
    return object;
}

PreferencesWriter::PreferencesWriter(QString path, Save save, Written written)
    : _path(std::move(path)), _save(std::move(save)), _written(std::move(written)),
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

void PreferencesWriter::_run() {
    for (;;) {
        std::optional<Snapshot> next;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _waiting || _stopping; });
            if (!_waiting)
                return;
            next.swap(_waiting);
        }
        QString failure;
        try {
            _save(_path, jsonObjectOf(next->values));
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown failure");
        }
        ++_fileWrites;
        _written(next->number, failure);
    }
}

} // namespace velkin
