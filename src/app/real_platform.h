#pragma once

#include "platform/platform.h"
#include "platform/steady_clock.h"
#include "store/file_preferences_store.h"

#include <memory>

namespace velkin {

// The facilities the program runs on: the preferences file, the audio engine's output and
// the machine's clock.
// It must outlive the controller that uses them.
class RealPlatform {
  public:
    RealPlatform();
    ~RealPlatform();
    RealPlatform(const RealPlatform&) = delete;
    RealPlatform& operator=(const RealPlatform&) = delete;

    Platform platform();
    // The preferences store, once the controller's init has obtained it; nothing before.
    FilePreferencesStore* preferencesStore() const;

  private:
    std::unique_ptr<AudioSessionProvider> sessions_;
    std::unique_ptr<FilePreferencesStoreProvider> stores_;
    std::unique_ptr<AudioPlayerFactory> players_;
    std::unique_ptr<MixControls> mix_;
    SteadyClock clock_;
};

} // namespace velkin
