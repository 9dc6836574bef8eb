#pragma once

#include <string_view>

namespace velkin {

// Writes one line to standard error about something the person should know that is no
// failure (a file moved aside, say). `text` may hold file names that are not UTF-8.
void reportNotice(std::string_view text);

} // namespace velkin
