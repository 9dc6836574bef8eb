/*
 * Works out the tone of a colour role and takes that tone from the role's palette. A role in a
 * delta pair is solved together with its partner, a role without a background keeps its own tone,
 * and the rest are moved until they contrast. A background's tone is itself found through toneIn,
 * so the chain of backgrounds must not loop back.
 */
#include "colour/dynamic_colour.h"

#include "colour/contrast.h"

#include <algorithm>
#include <cmath>

namespace velkin::colour {
namespace {

// Tones in [50, 60) give too little contrast against both black and white text, so a
// background role is pushed out of that band.
bool inAwkwardBand(double tone) {
    return 50 <= tone && tone < 60;
}

// The role's own tone when it keeps `ratio` against the background; otherwise, and always at
// reduced contrast, the tone that comes closest to the ratio.
double toneMeetingRatio(double initialTone, double bgTone, double ratio, double contrastLevel) {
    const bool reducedContrast = contrastLevel < 0;
    // At reduced contrast the role's own tone is skipped even if it passes, since it could
    // contrast more than the lowered ratio asks for.
    if (!reducedContrast && contrast::ratioOfTones(bgTone, initialTone) >= ratio) {
        return initialTone;
    }
    return foregroundTone(bgTone, ratio);
}

} // namespace

double ContrastCurve::at(double contrastLevel) const {
    if (contrastLevel <= -1.0) {
        return low;
    }
    if (contrastLevel < 0.0) {
        return lerp(low, normal, (contrastLevel - (-1)) / 1);
    }
    if (contrastLevel < 0.5) {
        // With normal 4.5 and medium 7, level 0.25 lies halfway and gives 5.75.
        return lerp(normal, medium, (contrastLevel - 0) / 0.5);
    }
    if (contrastLevel < 1.0) {
        return lerp(medium, high, (contrastLevel - 0.5) / 0.5);
    }
    return high;
}

Argb DynamicColour::argb(const DynamicScheme& scheme) const {
    return palette(scheme).tone(toneIn(scheme));
}

double DynamicColour::toneIn(const DynamicScheme& scheme) const {
    // The pair is tested first. A paired role still needs a background, and both partners need a
    // contrast curve, because pairedTone uses them unchecked.
    if (toneDeltaPair != nullptr) {
        return pairedTone(scheme);
    }
    if (background == nullptr) {
        return tone(scheme);
    }
    return contrastedTone(scheme);
}

double DynamicColour::pairedTone(const DynamicScheme& scheme) const {
    // Each partner solves the whole pair again when asked for its tone. The two results are sure
    // to agree only if both roles name the same pair and the same background.
    const ToneDeltaPair pair = toneDeltaPair(scheme);
    const double bgTone = background(scheme)->toneIn(scheme);
    const DynamicColour& nearer = *pair.nearer;
    const DynamicColour& farther = *pair.farther;
    const double delta = pair.delta;
    // The farther role is the lighter one in a dark scheme and the darker one in a light scheme.
    const double expansionDir = scheme.isDark ? 1 : -1;

    const double nContrast = nearer.contrastCurve->at(scheme.contrastLevel);
    const double fContrast = farther.contrastCurve->at(scheme.contrastLevel);
    double nTone = toneMeetingRatio(nearer.tone(scheme), bgTone, nContrast, scheme.contrastLevel);
    double fTone = toneMeetingRatio(farther.tone(scheme), bgTone, fContrast, scheme.contrastLevel);

    // In a dark scheme with delta 10, tones 85 and 88 become 85 and 95. If nTone is 95, fTone
    // stops at 100 and nTone gives way to 90.
    if ((fTone - nTone) * expansionDir < delta) {
        fTone = clampDouble(0, 100, nTone + delta * expansionDir);
        if ((fTone - nTone) * expansionDir < delta) {
            nTone = clampDouble(0, 100, fTone - delta * expansionDir);
        }
    }

    // Both tones leave the band on the same side: in a dark scheme nTone 55 becomes 60 and fTone
    // at least 60 + delta.
    if (inAwkwardBand(nTone)) {
        if (expansionDir > 0) {
            nTone = 60;
            fTone = std::max(fTone, nTone + delta * expansionDir);
        } else {
            nTone = 49;
            fTone = std::min(fTone, nTone + delta * expansionDir);
        }
    } else if (inAwkwardBand(fTone)) {
        // This moves fTone away from nTone, so the gap between them does not shrink.
        fTone = expansionDir > 0 ? 60 : 49;
    }
    // Compares addresses, so a copy of the nearer role would be given the farther tone.
    return this == &nearer ? nTone : fTone;
}

double DynamicColour::contrastedTone(const DynamicScheme& scheme) const {
    const double bgTone = background(scheme)->toneIn(scheme);
    const double desiredRatio = contrastCurve->at(scheme.contrastLevel);
    double answer = toneMeetingRatio(tone(scheme), bgTone, desiredRatio, scheme.contrastLevel);
    if (isBackground && inAwkwardBand(answer)) {
        answer = contrast::ratioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;
    }
    return answer;
}

double foregroundTone(double bgTone, double ratio) {
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // When neither side reaches the ratio and they are nearly equal, the lighter tone wins
        // even if the darker one scores slightly higher.
        const bool negligibleDifference = std::abs(lighterRatio - darkerRatio) < 0.1 &&
                                          lighterRatio < ratio && darkerRatio < ratio;
        const bool useLighter =
            lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference;
        return useLighter ? lighterTone : darkerTone;
    }
    const bool useDarker = darkerRatio >= ratio || darkerRatio >= lighterRatio;
    return useDarker ? darkerTone : lighterTone;
}

bool tonePrefersLightForeground(double tone) {
    // Rounds first: 59.4 still prefers light text, 59.5 does not.
    return std::round(tone) < 60.0;
}

} // namespace velkin::colour
