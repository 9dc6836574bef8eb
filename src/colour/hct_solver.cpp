/*
 * Finds the sRGB colour for a hue, chroma and tone. solveHct answers greys and the extremes of
 * tone directly, then converts tone to luminance and tries findResultByJ. A zero from that sends
 * the request to bisectToLimit, which gives up the chroma but keeps hue and luminance. Linear RGB
 * runs from 0 to 100 here, and the internal hues are in radians.
 */
#include "colour/hct_solver.h"

#include "colour/cam16.h"
#include "colour/critical_planes.h"
#include "colour/viewing_conditions.h"

#include <cmath>
#include <numbers>
#include <utility>

// Two strategies, as in the reference implementation: a few Newton steps on CAM16
// lightness J for colours that are inside the gamut, otherwise a bisection along the
// edges of the sRGB cube at the requested luminance to find the most chromatic colour of
// the requested hue.
namespace velkin::colour {
namespace {

constexpr double pi = std::numbers::pi;

// Goes from linear RGB straight to cone responses that are already discounted and scaled, ready
// for chromaticAdaptation. This matrix and its inverse below have the standard viewing conditions
// baked in, so a change to those means recomputing both.
constexpr Mat3 scaledDiscountFromLinrgb{{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};

constexpr Mat3 linrgbFromScaledDiscount{{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};

// The weights add up to 1, so white at 100, 100, 100 has luminance 100.
constexpr Vec3 yFromLinrgb{0.2126, 0.7152, 0.0722};

// Real vertices have no negative coordinate, so testing the first one is enough to recognise this
// marker.
constexpr Vec3 noVertex{-1.0, -1.0, -1.0};

// fmod keeps the sign of its input. The four added turns make the hue differences passed here
// positive first.
double sanitizeRadians(double angle) {
    return std::fmod(angle + pi * 8, pi * 2);
}

// CAM16 hue of a linear RGB colour, in radians.
double hueOf(const Vec3& linrgb) {
    const Vec3 scaledDiscount = matrixMultiply(linrgb, scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaledDiscount[0]);
    const double gA = chromaticAdaptation(scaledDiscount[1]);
    const double bA = chromaticAdaptation(scaledDiscount[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when b is met before c while turning upwards from a. In degrees, 350, 10, 30 compares 20
// with 40 and holds; 350, 40, 30 compares 50 with 40 and does not. If a equals c it is false for
// any b.
bool areInCyclicOrder(double a, double b, double c) {
    const double deltaAB = sanitizeRadians(b - a);
    const double deltaAC = sanitizeRadians(c - a);
    return deltaAB < deltaAC;
}

// Needs source and target to differ; bisectToLimit skips an axis where they are equal.
double intercept(double source, double mid, double target) {
    return (mid - source) / (target - source);
}

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
    const double t = intercept(source[axis], coordinate, target[axis]);
    return lerpPoint(source, t, target);
}

bool isBounded(double x) {
    return 0.0 <= x && x <= 100.0;
}

// The n-th of the 12 edges of the RGB cube, cut by the plane of luminance y; noVertex
// when the plane misses that edge.
Vec3 nthVertex(double y, int n) {
    const double kR = yFromLinrgb[0];
    const double kG = yFromLinrgb[1];
    const double kB = yFromLinrgb[2];
    // n / 4 picks the free channel and n % 4 the corner values of the other two. For y = 50 and n
    // = 5, red is 100 and blue 0, so green is (50 - 21.26) / 0.7152, about 40.2, which lies on the
    // edge.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double r = (y - coordA * kG - coordB * kB) / kR;
        return isBounded(r) ? Vec3{r, coordA, coordB} : noVertex;
    }
    if (n < 8) {
        const double g = (y - coordB * kR - coordA * kB) / kG;
        return isBounded(g) ? Vec3{coordB, g, coordA} : noVertex;
    }
    const double b = (y - coordA * kR - coordB * kG) / kB;
    return isBounded(b) ? Vec3{coordA, coordB, b} : noVertex;
}

// Two vertices of the luminance plane's polygon whose hues enclose the target hue.
std::pair<Vec3, Vec3> bisectToSegment(double y, double targetHue) {
    Vec3 left = noVertex;
    Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; n++) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0) {
            continue;
        }
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // After the first vertex both ends coincide and the cyclic test could not succeed. uncut
        // lets the second vertex split the full circle; later ones count only if they fall inside
        // the arc kept so far.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 midpoint(const Vec3& a, const Vec3& b) {
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// Plane i sits at i + 0.5 on the 0 to 255 scale, between two 8-bit levels. For x = 10.2 the plane
// below is 9 and the one above is 10.
int criticalPlaneBelow(double x) {
    return static_cast<int>(std::floor(x - 0.5));
}

int criticalPlaneAbove(double x) {
    return static_cast<int>(std::ceil(x - 0.5));
}

Vec3 bisectToLimit(double y, double targetHue) {
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    // Each axis starts from the segment the previous one left, so the segment only narrows around
    // the target hue.
    for (int axis = 0; axis < 3; axis++) {
        if (left[axis] == right[axis]) {
            continue;
        }
        int lPlane = -1;
        int rPlane = 255;
        // Both ends are rounded outwards, whichever way the channel runs, so that the planes
        // enclose the segment.
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
        }
        // At most 256 steps separate the planes, so eight halvings bring them next to each other.
        // mPlane lies strictly between them and thus stays within 0 to 254 as an index.
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; i++) {
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const double midPlaneCoordinate = criticalPlanes[mPlane];
            const Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                // leftHue has to move with left, since the next cyclic test starts from it. The
                // hue of right is not needed.
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return midpoint(left, right);
}

// 0 (never a valid answer: it is transparent) when Newton's method leaves the gamut.
Argb findResultByJ(double hueRadians, double chroma, double y) {
    const ViewingConditions& vc = ViewingConditions::standard();
    // A first guess for the Newton steps: y = 25 starts at 55.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int iterationRound = 0; iterationRound < 5; iterationRound++) {
        const double jNormalized = j / 100.0;
        // Avoids dividing by zero when j is 0.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        // From here Cam16::fromArgb is run in reverse: gamma is the length of (a, b) that yields t
        // at this hue, and the three sums below recover the cone responses from p2, a and b.
        const double gamma =
            23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                          inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = matrixMultiply(scaled, linrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) {
            return 0;
        }
        const double fnj =
            yFromLinrgb[0] * linrgb[0] + yFromLinrgb[1] * linrgb[1] + yFromLinrgb[2] * linrgb[2];
        if (fnj <= 0) {
            return 0;
        }
        // The fifth round is accepted whatever error is left. The upper limit is checked only on
        // the final colour, so an earlier round may overshoot; the extra 0.01 allows for rounding.
        if (iterationRound == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) {
                return 0;
            }
            return argbFromLinrgb(linrgb);
        }
        // Newton's step with luminance taken as proportional to j squared, so the slope is 2 * fnj
        // / j. With j = 50, fnj = 25 and y = 20.25 it gives 45.25, close to the 45 that relation
        // predicts.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

} // namespace

Argb solveHct(double hueDegrees, double chroma, double lstar) {
    // Hue has no visible effect at these limits, and the later steps are spared a luminance at the
    // very ends of the cube.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) {
        return argbFromLstar(lstar);
    }
    // Wraps -30 to 330, which also keeps hue differences in the range sanitizeRadians can handle.
    hueDegrees = sanitizeDegrees(hueDegrees);
    const double hueRadians = hueDegrees / 180 * pi;
    const double y = yFromLstar(lstar);
    const Argb exactAnswer = findResultByJ(hueRadians, chroma, y);
    if (exactAnswer != 0) {
        return exactAnswer;
    }
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

} // namespace velkin::colour
