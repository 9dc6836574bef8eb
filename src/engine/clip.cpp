#include "clip.h"

#include "resampler.h"
#include "sound_file.h"

#include <algorithm>
#include <cmath>

namespace velkin::engine {

std::int16_t toSample16(float value) {
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::shared_ptr<const Clip> decodeClip(SoundFile& file, int outputRate) {
    std::vector<float> decoded = SoundFile::decodeAll(file);
    if (file.sampleRate() != outputRate) {
        decoded = resampleLoop(decoded, file.channels(), file.sampleRate(), outputRate);
    }
    auto clip = std::make_shared<Clip>();
    clip->channels = file.channels();
    clip->frames = decoded.size() / static_cast<std::size_t>(clip->channels);
    clip->samples.resize(decoded.size());
    std::transform(decoded.begin(), decoded.end(), clip->samples.begin(), toSample16);
    return clip;
}

} // namespace velkin::engine
