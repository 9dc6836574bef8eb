#pragma once

#include "controller/ondrel_controller.h"

#include <QCoroTask>
#include <QString>
#include <cstddef>
#include <random>

namespace velkin {

// Picks what a user would do next: mostly moving a slider, now and then adding, removing
// or swapping a sound, switching the theme or a sound in the library. The board stays
// between minChannels and maxChannels.
class SoakUser {
  public:
    static constexpr std::size_t minChannels = 2;
    static constexpr std::size_t maxChannels = 20;

    SoakUser(OndrelController& controller, std::uint32_t seed);

    QCoro::Task<> nextOperation();

  private:
    QCoro::Task<> add();
    QCoro::Task<> remove();
    QCoro::Task<> changeSound();
    QCoro::Task<> moveSlider();
    QCoro::Task<> toggleSound();
    const Channel& someChannel();
    QString enabledSoundOtherThan(const QString& current);

    OndrelController& controller_;
    std::mt19937 random_;
};

// Bytes the engine may hold for the board: every distinct sound decoded once at
// `sampleRate` as 16-bit samples, plus slack for each clip and voice.
std::size_t engineBoundFor(const OndrelController& controller, const QString& assetBaseDir,
                           int sampleRate);

} // namespace velkin
