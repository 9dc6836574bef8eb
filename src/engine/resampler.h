#pragma once

#include <cstddef>
#include <vector>

typedef struct soxr* soxr_t;

namespace velkin::engine {

// A streaming soxr resampler for interleaved float frames.
class StreamResampler {
  public:
    StreamResampler(double inputRate, double outputRate, int channels);
    ~StreamResampler();
    StreamResampler(const StreamResampler&) = delete;
    StreamResampler& operator=(const StreamResampler&) = delete;

    // Feeds all of `in` and appends whatever output is ready to `out`.
    void process(const float* in, std::size_t inFrames, std::vector<float>& out);
    double ratio() const { return outputRate_ / inputRate_; }
    // Heap held once it is running; soxr's own part is an estimate, as soxr does not tell.
    std::size_t memoryBytes() const;

  private:
    soxr_t soxr_ = nullptr;
    double inputRate_;
    double outputRate_;
    int channels_;
    std::vector<float> scratch_;
};

} // namespace velkin::engine
