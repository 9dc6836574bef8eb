#include "loop_seam.h"

#include <algorithm>
#include <cmath>

namespace velkin::loopseam {

namespace {

constexpr std::size_t predictorOrder = 32;
constexpr std::size_t innerBoundaries = 400;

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
        for (const auto& channel : loop) {
            residual_.push_back(predictionResidual(channel));
        }
    }

    std::size_t frames() const { return frames_; }

    BoundaryChange at(std::size_t b) const {
        const double before = residualDb(b - longWindow_, longWindow_);
        return {std::fabs(levelDb(b - shortWindow_, shortWindow_) - levelDb(b, shortWindow_)),
                std::fabs(balanceDb(b - longWindow_, longWindow_) - balanceDb(b, longWindow_)),
                residualDb(b, clickWindow_) - before, peakResidualDb(b, 2) - before};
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
};

double percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(0.99 * static_cast<double>(values.size() - 1))];
}

} // namespace

bool SeamJudgement::heard(double marginDb) const {
    return seam.levelDb > usual.levelDb + marginDb || seam.balanceDb > usual.balanceDb + marginDb ||
           seam.clickDb > usual.clickDb + marginDb || seam.stepDb > usual.stepDb + marginDb;
}

SeamJudgement judgeSeam(const Channels& loop, double sampleRate) {
    const Boundaries boundaries(loop, sampleRate);
    std::vector<double> levels, balances, clicks, steps;
    for (std::size_t k = 1; k <= innerBoundaries; ++k) {
        const BoundaryChange c = boundaries.at(k * boundaries.frames() / (innerBoundaries + 1));
        levels.push_back(c.levelDb);
        balances.push_back(c.balanceDb);
        clicks.push_back(c.clickDb);
        steps.push_back(c.stepDb);
    }
    return {
        boundaries.at(boundaries.frames()),
        {percentile99(levels), percentile99(balances), percentile99(clicks), percentile99(steps)}};
}

} // namespace velkin::loopseam
