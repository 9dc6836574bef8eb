/*
 * Measures contrast between tones and finds tones that reach a ratio, by converting L* to
 * luminance Y, where the ratio is (lighter + 5) / (darker + 5), and back. lighter and darker solve
 * that formula for one side and report failure as -1, which the two Unsafe variants turn into the
 * extreme tone.
 */
#include "colour/contrast.h"

#include "colour/argb.h"

#include <cmath>

namespace velkin::colour::contrast {
namespace {

double ratioOfYs(double y1, double y2) {
    const double lighterY = y1 > y2 ? y1 : y2;
    // With equal inputs both names get the same value and the ratio is 1.
    const double darkerY = (lighterY == y2) ? y1 : y2;
    return (lighterY + 5.0) / (darkerY + 5.0);
}

// The reference accepts a ratio that falls short by a small margin.
bool missesRatio(double realContrast, double ratio) {
    const double delta = std::abs(realContrast - ratio);
    return realContrast < ratio && delta > 0.04;
}

} // namespace

double ratioOfTones(double toneA, double toneB) {
    toneA = clampDouble(0.0, 100.0, toneA);
    toneB = clampDouble(0.0, 100.0, toneB);
    return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

double lighter(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double darkY = yFromLstar(tone);
    // From black at ratio 4.5 this gives 4.5 * 5 - 5 = 17.5.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    if (missesRatio(ratioOfYs(lightY, darkY), ratio)) {
        return -1.0;
    }
    // The extra 0.4 moves the tone away from the background, slightly past the exact ratio.
    const double result = lstarFromY(lightY) + 0.4;
    return (result < 0 || result > 100) ? -1.0 : result;
}

double darker(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double lightY = yFromLstar(tone);
    // Y = 10 at ratio 4.5 gives 15 / 4.5 - 5, about -1.67. That is darker than black, so the range
    // check on the tone rejects it.
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    if (missesRatio(ratioOfYs(lightY, darkY), ratio)) {
        return -1.0;
    }
    const double result = lstarFromY(darkY) - 0.4;
    return (result < 0 || result > 100) ? -1.0 : result;
}

double lighterUnsafe(double tone, double ratio) {
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio) {
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace velkin::colour::contrast
