// The saved mixes: any text either restores or is refused as a whole, and what restores
// saves and restores again to the very same mixes (names, sounds, and volumes to the bit).
#include "controller/saved_mixes.h"
#include "controller/saved_settings.h"
#include "fuzz_check.h"

#include <bit>
#include <cstdint>

using namespace velkin;

namespace {

void expectSame(const std::vector<SavedMix>& a, const std::vector<SavedMix>& b) {
    fuzzCheck(a.size() == b.size(), "the number of mixes changed on a round trip");
    for (std::size_t i = 0; i < a.size(); ++i) {
        fuzzCheck(a[i].name == b[i].name, "a name changed on a round trip");
        fuzzCheck(a[i].channels.size() == b[i].channels.size(),
                  "a mix's channel count changed on a round trip");
        for (std::size_t c = 0; c < a[i].channels.size(); ++c) {
            const MixChannel& x = a[i].channels[c];
            const MixChannel& y = b[i].channels[c];
            fuzzCheck(x.soundId == y.soundId, "a sound id changed on a round trip");
            fuzzCheck(std::bit_cast<std::uint64_t>(x.volume) ==
                          std::bit_cast<std::uint64_t>(y.volume),
                      "a volume changed on a round trip");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<SavedMix> restored;
    try {
        restored = decodeMixList(text);
    } catch (const SavedTextError&) {
        return 0;
    }
    for (const SavedMix& mix : restored) {
        fuzzCheck(!mix.name.isEmpty() && mix.name == mixName(mix.name), "an untrimmed name");
        fuzzCheck(!mix.channels.empty(), "a mix without channels");
    }
    const QString saved = encodeMixList(restored);
    const auto again = decodeMixList(saved); // a text we wrote must always restore
    expectSame(restored, again);
    fuzzCheck(encodeMixList(again) == saved, "saving the restored mixes changed their text");
    return 0;
}
