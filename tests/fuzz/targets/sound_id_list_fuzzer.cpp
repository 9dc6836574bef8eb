// The saved switched-off list: any text is taken (up to its first fault) or ignored, and a
// list that was taken saves and restores to the same sorted set.
#include "controller/saved_settings.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstdint>

using namespace velkin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList taken;
    try {
        decodeSoundIdList(text, taken);
    } catch (const SavedTextError&) {
        // Whatever came before the fault is kept; it must still save and restore.
    }
    QStringList unique = taken;
    unique.removeDuplicates();
    fuzzCheck(unique.size() == taken.size(), "an id was taken twice");
    const QString saved = encodeSoundIdList(taken);
    QStringList again;
    decodeSoundIdList(saved, again); // a text we wrote must always be taken whole
    fuzzCheck(again.size() == taken.size(), "the number of ids changed on a round trip");
    for (const QString& id : taken) {
        fuzzCheck(again.contains(id), "an id was lost on a round trip");
    }
    fuzzCheck(encodeSoundIdList(again) == saved, "saving the restored list changed its text");
    return 0;
}
