#pragma once

#include <stdexcept>
#include <string>

namespace velkin::engine {

// A sound file that cannot be played; the message names the file and says why.
class LoadError : public std::runtime_error {
  public:
    LoadError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason) {}
};

} // namespace velkin::engine
