/*
 * Writes a notice to standard error as one prefixed line, flushed at once.
 */
#include "platform/notice.h"

#include <cstdio>

namespace velkin {

void reportNotice(std::string_view text) {
    std::fprintf(stderr, "velkin-mixer: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

} // namespace velkin
