// The saved channel list: any text either restores or is refused, and what restores saves
// and restores again to the very same channels (ids, sounds, and volumes to the bit).
#include "controller/saved_settings.h"
#include "fuzz_check.h"

#include <bit>
#include <cstdint>

using namespace velkin;

namespace {

void expectSame(const std::vector<std::shared_ptr<Channel>>& a,
                const std::vector<std::shared_ptr<Channel>>& b) {
    fuzzCheck(a.size() == b.size(), "the channel count changed on a round trip");
    for (std::size_t i = 0; i < a.size(); ++i) {
        fuzzCheck(a[i]->id == b[i]->id, "an id changed on a round trip");
        fuzzCheck(a[i]->soundId == b[i]->soundId, "a sound id changed on a round trip");
        fuzzCheck(std::bit_cast<std::uint64_t>(a[i]->volume) ==
                      std::bit_cast<std::uint64_t>(b[i]->volume),
                  "a volume changed on a round trip");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<std::shared_ptr<Channel>> restored;
    try {
        restored = decodeChannelList(text);
    } catch (const SavedTextError&) {
        return 0;
    }
    const QString saved = encodeChannelList(restored);
    const auto again = decodeChannelList(saved); // a text we wrote must always restore
    expectSame(restored, again);
    fuzzCheck(encodeChannelList(again) == saved, "saving the restored board changed its text");
    return 0;
}
