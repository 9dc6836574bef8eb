// A Schroeder-Moorer reverberator (eight damped combs into four allpasses per side), run
// around the loop twice so the tail of the last events rings on into the first seconds.
#include "dsp.h"

#include <array>
#include <cmath>

namespace velkin::assetgen {

namespace {

// Delay lengths in samples at 44100 Hz; Side rescales them, so 1116 becomes 1215 at 48000 Hz.
constexpr std::array<int, 8> combTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> allpassTunings{556, 441, 341, 225};
// Added to each delay of the right side before rescaling, so that the two sides' echoes fall at
// different times and the tail spreads out.
constexpr int stereoSpread = 23;
constexpr double inputGain = 0.015;

class Comb {
  public:
    explicit Comb(std::size_t length) : buffer_(length, 0.0) {}

    double process(double in, double feedback, double damp) {
        const double out = buffer_[index_];
        // A one-pole lowpass inside the feedback path: the higher damp is, the faster the highs
        // die compared with the lows on each trip round the buffer.
        store_ = out * (1.0 - damp) + store_ * damp;
        buffer_[index_] = in + store_ * feedback;
        index_ = (index_ + 1) % buffer_.size();
        return out;
    }

  private:
    std::vector<double> buffer_;
    std::size_t index_ = 0;
    double store_ = 0.0;
};

class Allpass {
  public:
    explicit Allpass(std::size_t length) : buffer_(length, 0.0) {}

    double process(double in) {
        const double delayed = buffer_[index_];
        buffer_[index_] = in + delayed * 0.5;
        index_ = (index_ + 1) % buffer_.size();
        return delayed - in;
    }

  private:
    std::vector<double> buffer_;
    std::size_t index_ = 0;
};

class Side {
  public:
    Side(double sampleRate, int spread) {
        const double ratio = sampleRate / 44100.0;
        for (int t : combTunings) {
            combs_.emplace_back(static_cast<std::size_t>(std::lround((t + spread) * ratio)));
        }
        for (int t : allpassTunings) {
            allpasses_.emplace_back(static_cast<std::size_t>(std::lround((t + spread) * ratio)));
        }
    }

    double process(double in, double feedback, double damp) {
        double sum = 0.0;
        for (auto& c : combs_) {
            sum += c.process(in, feedback, damp);
        }
        for (auto& a : allpasses_) {
            sum = a.process(sum);
        }
        return sum;
    }

  private:
    std::vector<Comb> combs_;
    std::vector<Allpass> allpasses_;
};

} // namespace

void reverbLoop(Stereo& x, double sampleRate, const ReverbParams& p) {
    const std::size_t n = x.frames();
    // Both passes read from this copy, because the second overwrites x and, with a pre-delay,
    // reads frames behind the one it writes.
    const Stereo dry = x;
    Side left(sampleRate, 0);
    Side right(sampleRate, stereoSpread);
    // A roomSize of 0.5 gives 0.84; the result must stay below 1, or the combs' tail would not
    // decay.
    const double feedback = p.roomSize * 0.28 + 0.7;
    const double damp = p.damping * 0.4;
    // Width 1 keeps each side's reverb to itself (wet1 = wet, wet2 = 0); width 0 gives both sides
    // the same mix, half of wet from each.
    const double wet1 = p.wet * (p.width / 2.0 + 0.5);
    const double wet2 = p.wet * ((1.0 - p.width) / 2.0);
    const auto preDelay = static_cast<std::size_t>(std::llround(p.preDelaySeconds * sampleRate));
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            // Adding n first keeps the unsigned difference from going below zero: with n = 1000, a
            // pre-delay of 30 and i = 10, this reads frame 980.
            const std::size_t from = (i + n - preDelay % n) % n;
            const double in = (dry.l[from] + dry.r[from]) * inputGain;
            const double outL = left.process(in, feedback, damp);
            const double outR = right.process(in, feedback, damp);
            if (pass == 1) {
                x.l[i] = static_cast<float>(outL * wet1 + outR * wet2 + dry.l[i] * p.dry);
                x.r[i] = static_cast<float>(outR * wet1 + outL * wet2 + dry.r[i] * p.dry);
            }
        }
    }
}

} // namespace velkin::assetgen
