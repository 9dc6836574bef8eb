#include "engine/loop_map.h"

#include "engine/clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <utility>

namespace velkin::engine {

namespace {

constexpr double kHopSeconds = 0.02;
// A loop shorter than this has too little in it to wander through.
constexpr double kShortestSeconds = 4.0;
// How far a level must stand above the bed around it to be an event, in dB, and how long
// that bed is: long enough that a whole roll of thunder does not become its own bed.
constexpr float kEventDb = 9.0f;
constexpr double kBedSeconds = 6.0;
constexpr double kBedPercentile = 0.2;
// A cut never lands this close to where it leaves: it would replay what was just heard.
constexpr double kNearestTargetSeconds = 1.0;
// Dense textures take a longer crossfade; where events leave only short gaps, a short one
// fits between them.
constexpr double kDenseFadeSeconds = 0.12;
constexpr double kEventfulFadeSeconds = 0.05;
constexpr double kEventfulShare = 0.1;
// A loop with at least this share of eventful hops has a shape (waves, phrases, rolls) that a
// listener would know again if a passage came back at the pace it had.
constexpr double kShapedShare = 0.02;

enum Feature : std::size_t { Low, LowMid, HighMid, High, Slope, Balance, kFeatures };
using Features = std::array<float, kFeatures>;

// A second-order Butterworth section (the cookbook's), run over a loop.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    static Biquad lowPass(double hz, int rate) { return make(hz, rate, false); }
    static Biquad highPass(double hz, int rate) { return make(hz, rate, true); }

    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

  private:
    static Biquad make(double hz, int rate, bool high) {
        const double w = 2.0 * std::numbers::pi * hz / rate;
        const double alpha = std::sin(w) / std::numbers::sqrt2;
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad q;
        q.b1 = (high ? -(1.0 + c) : (1.0 - c)) / a0;
        q.b0 = q.b2 = (high ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
        q.a1 = -2.0 * c / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }
};

// The loop's mid signal, and the power of each side per hop.
struct Sides {
    std::vector<float> mid;
    std::vector<double> left, right;
};

Sides split(const Clip& clip, std::size_t hopFrames, std::size_t hops) {
    Sides s;
    s.mid.resize(clip.frames);
    s.left.assign(hops, 0.0);
    s.right.assign(hops, 0.0);
    const std::int16_t* in = clip.samples.data();
    const std::size_t width = clip.channels == 1 ? 1 : 2;
    for (std::size_t f = 0; f < clip.frames; ++f) {
        const float l = fromSample16(in[width * f]);
        const float r = fromSample16(in[width * f + width - 1]);
        s.mid[f] = 0.5f * (l + r);
        if (f < hops * hopFrames) {
            s.left[f / hopFrames] += static_cast<double>(l) * l;
            s.right[f / hopFrames] += static_cast<double>(r) * r;
        }
    }
    return s;
}

// Power per hop of `x` through `chain`, which first hears the end of the loop, as a listener
// of the loop does before its start. The chain is a local array, so that its state stays in
// registers over millions of samples.
template <std::size_t N>
std::vector<double> bandPower(const std::vector<float>& x, std::array<Biquad, N> chain, int rate,
                              std::size_t hopFrames, std::size_t hops) {
    const auto run = [&chain](double v) {
        for (auto& section : chain) {
            v = section.run(v);
        }
        return v;
    };
    const float* in = x.data();
    const std::size_t warm = std::min(x.size(), static_cast<std::size_t>(rate));
    for (std::size_t f = x.size() - warm; f < x.size(); ++f) {
        run(in[f]);
    }
    std::vector<double> power(hops, 0.0);
    for (std::size_t h = 0; h < hops; ++h) {
        double sum = 0.0;
        for (std::size_t f = h * hopFrames; f < (h + 1) * hopFrames; ++f) {
            const double y = run(in[f]);
            sum += y * y;
        }
        power[h] = sum;
    }
    return power;
}

// Power per hop of each band of the mid signal, of all of it, and of each side.
struct HopPowers {
    std::array<std::vector<double>, 4> bands;
    std::vector<double> broad, left, right;
};

// Half the rate is plenty to tell the bands apart, and halves the filtering: the mid signal
// averaged in pairs (a gentle low-pass, down 3 dB at a quarter of the rate).
std::vector<float> halved(const std::vector<float>& x) {
    std::vector<float> out(x.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = 0.5f * (x[2 * i] + x[2 * i + 1]);
    }
    return out;
}

HopPowers measure(const Clip& clip, int fullRate, std::size_t fullHopFrames, std::size_t hops) {
    Sides sides = split(clip, fullHopFrames, hops);
    HopPowers p;
    const auto mid = halved(sides.mid);
    const int rate = fullRate / 2;
    const std::size_t hopFrames = fullHopFrames / 2;
    using One = std::array<Biquad, 1>;
    using Two = std::array<Biquad, 2>;
    p.bands[0] = bandPower(mid, One{Biquad::lowPass(250, rate)}, rate, hopFrames, hops);
    p.bands[1] = bandPower(mid, Two{Biquad::highPass(250, rate), Biquad::lowPass(1000, rate)}, rate,
                           hopFrames, hops);
    p.bands[2] = bandPower(mid, Two{Biquad::highPass(1000, rate), Biquad::lowPass(4000, rate)},
                           rate, hopFrames, hops);
    p.bands[3] = bandPower(mid, One{Biquad::highPass(4000, rate)}, rate, hopFrames, hops);
    p.broad = bandPower(mid, std::array<Biquad, 0>{}, rate, hopFrames, hops);
    p.left = std::move(sides.left);
    p.right = std::move(sides.right);
    return p;
}

// Mean over `width` hops centred on each, around the loop.
std::vector<double> smoothed(const std::vector<double>& x, std::size_t width) {
    const std::size_t n = x.size();
    std::vector<double> out(n);
    const auto half = static_cast<std::ptrdiff_t>(width / 2);
    double sum = 0.0;
    for (std::ptrdiff_t k = -half; k < static_cast<std::ptrdiff_t>(width) - half; ++k) {
        sum += x[static_cast<std::size_t>((k % static_cast<std::ptrdiff_t>(n) + n)) % n];
    }
    for (std::size_t h = 0; h < n; ++h) {
        out[h] = sum / static_cast<double>(width);
        sum += x[(h + width - half) % n] - x[(h + n - half) % n];
    }
    return out;
}

std::vector<float> decibels(const std::vector<double>& power, std::size_t smoothing) {
    const auto s = smoothed(power, smoothing);
    std::vector<float> out(s.size());
    std::transform(s.begin(), s.end(), out.begin(),
                   [](double v) { return static_cast<float>(10.0 * std::log10(v + 1e-12)); });
    return out;
}

// The level of the bed under each hop: a low percentile of the levels around it.
std::vector<float> bedUnder(const std::vector<float>& level, std::size_t width) {
    const std::size_t n = level.size();
    width = std::min(width, n);
    std::vector<double> bed(n);
    std::vector<float> window(width);
    for (std::size_t h = 0; h < n; ++h) {
        for (std::size_t k = 0; k < width; ++k) {
            window[k] = level[(h + n + k - width / 2) % n];
        }
        const auto rank =
            static_cast<std::ptrdiff_t>(kBedPercentile * static_cast<double>(width - 1));
        std::nth_element(window.begin(), window.begin() + rank, window.end());
        bed[h] = window[static_cast<std::size_t>(rank)];
    }
    const auto smooth = smoothed(bed, 25);
    return {smooth.begin(), smooth.end()};
}

std::vector<bool> findEvents(const HopPowers& p, std::size_t bedHops) {
    const std::size_t n = p.broad.size();
    std::vector<bool> event(n, false);
    for (const auto* power : {&p.broad, &p.bands[2], &p.bands[3]}) {
        const auto level = decibels(*power, 3);
        const auto bed = bedUnder(level, bedHops);
        for (std::size_t h = 0; h < n; ++h) {
            event[h] = event[h] || level[h] - bed[h] > kEventDb;
        }
    }
    // A hop either side as well: the event's onset and its last sound.
    std::vector<bool> padded(n, false);
    for (std::size_t h = 0; h < n; ++h) {
        padded[h] = event[(h + n - 1) % n] || event[h] || event[(h + 1) % n];
    }
    return padded;
}

std::vector<Features> describe(const HopPowers& p) {
    const std::size_t n = p.broad.size();
    std::array<std::vector<float>, 4> bands;
    for (std::size_t b = 0; b < 4; ++b) {
        bands[b] = decibels(p.bands[b], 5);
    }
    const auto slow = decibels(p.broad, 25);
    const auto left = decibels(p.left, 3);
    const auto right = decibels(p.right, 3);
    std::vector<Features> out(n);
    for (std::size_t h = 0; h < n; ++h) {
        out[h] = {bands[0][h],
                  bands[1][h],
                  bands[2][h],
                  bands[3][h],
                  slow[(h + 12) % n] - slow[(h + n - 12) % n],
                  left[h] - right[h]};
    }
    return out;
}

std::size_t circularGap(std::size_t a, std::size_t b, std::size_t n) {
    const std::size_t d = a > b ? a - b : b - a;
    return std::min(d, n - d);
}

// The hops most alike to a hop, by the summed differences of their features. The search walks
// out from the hop in the order of the feature that varies most: a hop further along that one
// feature than the worst of those kept cannot be nearer, so the walk stops after a few dozen
// hops instead of measuring them all.
class NearestHops {
  public:
    static constexpr std::size_t kKept = LoopMap::kNearest;
    using Found = std::vector<std::pair<float, std::uint32_t>>;

    NearestHops(const std::vector<Features>& features, const std::vector<bool>& open,
                std::size_t closestGap)
        : features_(features), open_(open), gap_(closestGap), order_(features.size()),
          rank_(features.size()) {
        lead_ = mostVaried();
        std::iota(order_.begin(), order_.end(), std::uint32_t{0});
        std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
            return features_[a][lead_] < features_[b][lead_];
        });
        for (std::size_t k = 0; k < order_.size(); ++k) {
            rank_[order_[k]] = k;
        }
    }

    Found nearestTo(std::size_t h) const {
        const std::size_t n = features_.size();
        Found best;
        best.reserve(kKept + 1);
        std::size_t below = rank_[h];
        std::size_t above = rank_[h] + 1;
        const float here = features_[h][lead_];
        while (below > 0 || above < n) {
            const float down = below > 0 ? here - features_[order_[below - 1]][lead_] : kFar;
            const float up = above < n ? features_[order_[above]][lead_] - here : kFar;
            const bool goDown = down <= up;
            if (best.size() == kKept && std::min(down, up) >= best.back().first) {
                break;
            }
            const std::uint32_t q = goDown ? order_[--below] : order_[above++];
            if (!open_[q] || circularGap(h, q, n) < gap_) {
                continue;
            }
            keep(best, {distance(features_[h], features_[q]), q});
        }
        return best;
    }

  private:
    static constexpr float kFar = std::numeric_limits<float>::infinity();

    static float distance(const Features& a, const Features& b) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < kFeatures; ++i) {
            sum += std::abs(a[i] - b[i]);
        }
        return sum;
    }

    // Sorted, nearest first, at most kKept.
    static void keep(Found& best, std::pair<float, std::uint32_t> candidate) {
        if (best.size() == kKept && !(candidate < best.back())) {
            return;
        }
        best.insert(std::upper_bound(best.begin(), best.end(), candidate), candidate);
        if (best.size() > kKept) {
            best.pop_back();
        }
    }

    std::size_t mostVaried() const {
        std::size_t lead = 0;
        double widest = -1.0;
        for (std::size_t f = 0; f < kFeatures; ++f) {
            double sum = 0.0;
            double squares = 0.0;
            for (const Features& x : features_) {
                sum += x[f];
                squares += static_cast<double>(x[f]) * x[f];
            }
            const double mean = sum / static_cast<double>(features_.size());
            const double spread = squares / static_cast<double>(features_.size()) - mean * mean;
            if (spread > widest) {
                widest = spread;
                lead = f;
            }
        }
        return lead;
    }

    const std::vector<Features>& features_;
    const std::vector<bool>& open_;
    std::size_t gap_;
    std::size_t lead_ = 0;
    std::vector<std::uint32_t> order_;
    std::vector<std::size_t> rank_;
};

} // namespace

LoopMap::LoopMap(const Clip& clip, int sampleRate) {
    // An even number, so that the half-rate bands keep in step with the hops.
    const auto hopFrames = 2 * static_cast<std::size_t>(std::lround(kHopSeconds * sampleRate / 2));
    if (clip.frames < kShortestSeconds * sampleRate || hopFrames == 0) {
        return;
    }
    const std::size_t n = clip.frames / hopFrames;
    const auto powers = measure(clip, sampleRate, hopFrames, n);
    const auto events = findEvents(powers, static_cast<std::size_t>(kBedSeconds / kHopSeconds) | 1);
    const auto eventful = static_cast<double>(std::count(events.begin(), events.end(), true));
    const double fadeSeconds = eventful < kEventfulShare * static_cast<double>(n)
                                   ? kDenseFadeSeconds
                                   : kEventfulFadeSeconds;
    const auto fadeFrames = static_cast<std::size_t>(std::lround(fadeSeconds * sampleRate));
    fadeIn_.resize(fadeFrames);
    for (std::size_t k = 0; k < fadeFrames; ++k) {
        fadeIn_[k] =
            static_cast<float>(std::sin(0.5 * std::numbers::pi * (static_cast<double>(k) + 0.5) /
                                        static_cast<double>(fadeFrames)));
    }
    const std::size_t fadeHops = (fadeFrames + hopFrames - 1) / hopFrames;
    shaped_ = eventful >= kShapedShare * static_cast<double>(n);

    flags_.assign(n, 0);
    for (std::size_t h = 0; h < n; ++h) {
        bool clear = true;
        for (std::size_t k = 0; k <= fadeHops && clear; ++k) {
            clear = !events[(h + k) % n];
        }
        flags_[h] = static_cast<std::uint8_t>((clear ? kCuttable : 0) | (events[h] ? kEvent : 0));
    }

    linkAlikeHops(describe(powers));
    hopFrames_ = hopFrames;
    sampleRate_ = sampleRate;
    hops_ = n;
}

void LoopMap::linkAlikeHops(const std::vector<Features>& features) {
    const std::size_t n = features.size();
    const auto nearest = static_cast<std::size_t>(kNearestTargetSeconds / kHopSeconds);
    std::vector<bool> open(n);
    for (std::size_t q = 0; q < n; ++q) {
        open[q] = cuttable(q);
    }
    const NearestHops search(features, open, nearest);
    // Each cuttable hop's own nearest, then every link made both ways.
    std::vector<std::vector<std::pair<float, std::uint32_t>>> links(n);
    for (std::size_t h = 0; h < n; ++h) {
        if (!open[h]) {
            continue;
        }
        for (const auto& [distance, q] : search.nearestTo(h)) {
            links[h].emplace_back(distance, q);
            links[q].emplace_back(distance, static_cast<std::uint32_t>(h));
        }
    }
    firstTarget_.assign(n + 1, 0);
    for (std::size_t h = 0; h < n; ++h) {
        auto& own = links[h];
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        firstTarget_[h + 1] = firstTarget_[h] + static_cast<std::uint32_t>(own.size());
    }
    targets_.reserve(firstTarget_[n]);
    for (const auto& own : links) {
        for (const auto& link : own) {
            targets_.push_back(link.second);
        }
    }
}

} // namespace velkin::engine
