#pragma once

// The saved settings of how the board is heard, beside the board's own: each under its own
// key, an integer in the store, read strictly (a value out of its range is ignored and left
// as it is in the store until the setting is next changed).

#include <QString>
#include <cstdint>
#include <optional>

namespace velkin {

// The master volume in thousandths: 0..1000.
inline const QString masterVolumeKey = QStringLiteral("ondrel_master_volume");
// 1 or 0; absent means 1.
inline const QString varySoundsKey = QStringLiteral("ondrel_vary_sounds");
// 1 or 0; absent means 0.
inline const QString keepPlayingKey = QStringLiteral("ondrel_keep_playing");
// The length last chosen for the sleep timer, in minutes: 1..720.
inline const QString sleepTimerMinutesKey = QStringLiteral("ondrel_sleep_timer_minutes");
// 1 or 0: whether the program ends when the sleep timer does; absent means 0.
inline const QString sleepTimerQuitsKey = QStringLiteral("ondrel_sleep_timer_quits");

inline constexpr std::int64_t perMilleOf(double volume) {
    return static_cast<std::int64_t>(volume * 1000.0 + 0.5);
}

inline std::optional<double> volumeFromPerMille(std::int64_t perMille) {
    if (perMille < 0 || perMille > 1000) {
        return std::nullopt;
    }
    return static_cast<double>(perMille) / 1000.0;
}

inline std::optional<bool> flagFrom(std::int64_t value) {
    if (value != 0 && value != 1) {
        return std::nullopt;
    }
    return value == 1;
}

inline constexpr int shortestTimerMinutes = 1;
inline constexpr int longestTimerMinutes = 12 * 60;

inline std::optional<int> timerMinutesFrom(std::int64_t minutes) {
    if (minutes < shortestTimerMinutes || minutes > longestTimerMinutes) {
        return std::nullopt;
    }
    return static_cast<int>(minutes);
}

} // namespace velkin
