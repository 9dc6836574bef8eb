#include "loop_seam.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace velkin::loopseam {

namespace {

constexpr std::size_t predictorOrder = 32;
constexpr std::size_t innerBoundaries = 400;
// Fine enough to follow a lossy coder's cut-off and a synthesised sound's empty bands (5.4 Hz
// at 44.1 kHz); a short loop gets a coarser one, so that its spectrum is still an average.
constexpr std::size_t longestWhitener = 8192;
constexpr std::size_t fewestStretches = 4;
// Bands emptier than this, re the loudest, count as this empty: below it lie only the
// rounding of the samples, which no seam adds to.
constexpr double emptiestBand = 1e-12;
constexpr std::size_t framesAboutBoundary = 4;

using Complex = std::complex<double>;

// In place, radix 2; `a.size()` must be a power of two.
void fourier(std::vector<Complex>& a, bool inverse) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle =
            (inverse ? 2.0 : -2.0) * std::numbers::pi / static_cast<double>(length);
        const Complex turn(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            Complex w(1.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const Complex u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= turn;
            }
        }
    }
}

std::size_t whitenerSize(std::size_t frames) {
    std::size_t size = longestWhitener;
    while (size > 16 && size * fewestStretches > frames) {
        size /= 2;
    }
    return size;
}

// The channel's power spectrum averaged over Hann-windowed, half-overlapping stretches.
std::vector<double> longTermSpectrum(const std::vector<float>& x, std::size_t size) {
    std::vector<double> window(size), power(size, 0.0);
    for (std::size_t i = 0; i < size; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(size));
    }
    std::vector<Complex> stretch(size);
    for (std::size_t start = 0; start + size <= x.size(); start += size / 2) {
        for (std::size_t i = 0; i < size; ++i) {
            stretch[i] = window[i] * x[start + i];
        }
        fourier(stretch, false);
        for (std::size_t i = 0; i < size; ++i) {
            power[i] += std::norm(stretch[i]);
        }
    }
    return power;
}

// A zero-phase filter, centred on its middle tap, that flattens the channel's long-term
// spectrum: what it lets through is what that spectrum does not account for.
std::vector<double> whiteningFilter(const std::vector<float>& x, std::size_t size) {
    const std::vector<double> power = longTermSpectrum(x, size);
    const double floor = *std::max_element(power.begin(), power.end()) * emptiestBand + 1e-300;
    std::vector<Complex> response(size);
    for (std::size_t i = 0; i < size; ++i) {
        response[i] = 1.0 / std::sqrt(std::max(power[i], floor));
    }
    fourier(response, true);
    std::vector<double> taps(size);
    for (std::size_t i = 0; i < size; ++i) {
        taps[(i + size / 2) % size] = response[i].real() / static_cast<double>(size);
    }
    return taps;
}

// A channel through the whitening filter of its own spectrum (a linear predictor fitted to the
// whole loop, wrapping): what is left is the part of each sample the samples before it did not
// announce. A waveform that jumps stands out of it, however loud or dark the sound around it.
std::vector<double> predictionResidual(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<double> r(predictorOrder + 1, 0.0);
    for (std::size_t lag = 0; lag <= predictorOrder; ++lag) {
        for (std::size_t i = 0; i < n; ++i) {
            r[lag] += double(x[i]) * x[(i + n - lag) % n];
        }
    }
    // As if a faint white noise (-90 dB) were added: a sound with an empty band (a lossy
    // coder's cut-off) otherwise asks for a predictor of enormous gain, whose residual is
    // rounding error.
    r[0] *= 1.0 + 1e-9;
    // Levinson-Durbin.
    std::vector<double> coef(predictorOrder + 1, 0.0), previous;
    coef[0] = 1.0;
    double error = r[0] + 1e-12;
    for (std::size_t m = 1; m <= predictorOrder; ++m) {
        double acc = r[m];
        for (std::size_t k = 1; k < m; ++k) {
            acc += coef[k] * r[m - k];
        }
        const double reflection = -acc / error;
        previous = coef;
        for (std::size_t k = 1; k < m; ++k) {
            coef[k] = previous[k] + reflection * previous[m - k];
        }
        coef[m] = reflection;
        error *= 1.0 - reflection * reflection;
    }
    std::vector<double> e(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        for (std::size_t k = 0; k <= predictorOrder; ++k) {
            v += coef[k] * x[(i + n - k) % n];
        }
        e[i] = v;
    }
    return e;
}

// The changes across the boundary before frame `b` (wrapping). The step into frame `b` counts as
// part of what comes after, so a waveform that jumps at the boundary brightens it.
class Boundaries {
  public:
    Boundaries(const Channels& loop, double sampleRate)
        : loop_(loop), frames_(loop.empty() ? 0 : loop.front().size()),
          clickWindow_(static_cast<std::size_t>(sampleRate / 500)),
          shortWindow_(static_cast<std::size_t>(sampleRate / 100)),
          longWindow_(static_cast<std::size_t>(sampleRate / 20)) {
        const std::size_t size = whitenerSize(frames_);
        for (const auto& channel : loop) {
            residual_.push_back(predictionResidual(channel));
            whiteners_.push_back(whiteningFilter(channel, size));
        }
    }

    std::size_t frames() const { return frames_; }

    BoundaryChange at(std::size_t b) const {
        // A loop later: windows that reach back past the start then wrap instead of running
        // from an index below zero.
        b += frames_;
        const double before = residualDb(b - longWindow_, longWindow_);
        return {std::fabs(levelDb(b - shortWindow_, shortWindow_) - levelDb(b, shortWindow_)),
                std::fabs(balanceDb(b - longWindow_, longWindow_) - balanceDb(b, longWindow_)),
                residualDb(b, clickWindow_) - before, peakResidualDb(b, 2) - before,
                unexplainedDb(b)};
    }

  private:
    std::size_t wrapped(std::size_t i) const { return (i + frames_) % frames_; }

    double residualDb(std::size_t from, std::size_t count) const {
        double sum = 0.0;
        for (const auto& e : residual_) {
            for (std::size_t i = from; i < from + count; ++i) {
                sum += e[wrapped(i)] * e[wrapped(i)];
            }
        }
        return 10.0 * std::log10(sum / static_cast<double>(count * residual_.size()) + 1e-30);
    }

    double peakResidualDb(std::size_t from, std::size_t count) const {
        double peak = 0.0;
        for (const auto& e : residual_) {
            for (std::size_t i = from; i < from + count; ++i) {
                peak = std::max(peak, std::fabs(e[wrapped(i)]));
            }
        }
        return 20.0 * std::log10(peak + 1e-15);
    }

    double sample(std::size_t c, std::size_t i) const { return loop_[c][wrapped(i)]; }

    double whitened(std::size_t c, std::size_t frame) const {
        const auto& taps = whiteners_[c];
        const auto& x = loop_[c];
        std::size_t i = wrapped(frame + frames_ * (1 + taps.size() / frames_) + taps.size() / 2);
        double sum = 0.0;
        for (const double tap : taps) {
            sum += tap * x[i];
            i = i == 0 ? frames_ - 1 : i - 1;
        }
        return sum;
    }

    double unexplainedDb(std::size_t b) const {
        double sum = 0.0;
        for (std::size_t c = 0; c < loop_.size(); ++c) {
            for (std::size_t i = b - framesAboutBoundary / 2; i < b + framesAboutBoundary / 2;
                 ++i) {
                const double w = whitened(c, i);
                sum += w * w;
            }
        }
        return 10.0 * std::log10(sum + 1e-30);
    }

    double levelDb(std::size_t from, std::size_t count) const {
        double sum = 0.0;
        for (std::size_t c = 0; c < loop_.size(); ++c) {
            for (std::size_t i = from; i < from + count; ++i) {
                sum += sample(c, i) * sample(c, i);
            }
        }
        return 10.0 * std::log10(sum + 1e-20);
    }

    double balanceDb(std::size_t from, std::size_t count) const {
        double change = 0.0;
        for (std::size_t c = 0; c < loop_.size(); ++c) {
            for (std::size_t i = from; i < from + count; ++i) {
                const double step = sample(c, i) - sample(c, i - 1);
                change += step * step;
            }
        }
        return 10.0 * std::log10(change + 1e-20) - levelDb(from, count);
    }

    const Channels& loop_;
    std::size_t frames_;
    std::size_t clickWindow_, shortWindow_, longWindow_;
    std::vector<std::vector<double>> residual_;
    std::vector<std::vector<double>> whiteners_;
};

double percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(0.99 * static_cast<double>(values.size() - 1))];
}

} // namespace

bool SeamJudgement::heard(double marginDb) const {
    return seam.levelDb > usual.levelDb + marginDb || seam.balanceDb > usual.balanceDb + marginDb ||
           seam.clickDb > usual.clickDb + marginDb || seam.stepDb > usual.stepDb + marginDb ||
           seam.unexplainedDb > usual.unexplainedDb + marginDb;
}

SeamJudgement judgeSeam(const Channels& loop, double sampleRate) {
    const Boundaries boundaries(loop, sampleRate);
    std::vector<double> levels, balances, clicks, steps, unexplained;
    for (std::size_t k = 1; k <= innerBoundaries; ++k) {
        const BoundaryChange c = boundaries.at(k * boundaries.frames() / (innerBoundaries + 1));
        levels.push_back(c.levelDb);
        balances.push_back(c.balanceDb);
        clicks.push_back(c.clickDb);
        steps.push_back(c.stepDb);
        unexplained.push_back(c.unexplainedDb);
    }
    return {boundaries.at(boundaries.frames()),
            {percentile99(levels), percentile99(balances), percentile99(clicks),
             percentile99(steps), percentile99(unexplained)}};
}

} // namespace velkin::loopseam
