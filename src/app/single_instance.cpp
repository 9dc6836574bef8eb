/*
 * Tries the session bus, then the runtime folder, then runs unguarded. A handover is also a full
 * optional, so it ends the search; an exception from either attempt passes through to the caller.
 */
#include "app/single_instance.h"

#include "app/instance_lock.h"
#include "app/instance_on_bus.h"
#include "platform/notice.h"

namespace velkin {

namespace {

// Claims nothing: the program runs as if it were alone.
class UnheldInstance : public SingleInstance {
  public:
    void ending() override {}
};

} // namespace

SingleInstance::Claim SingleInstance::claim() {
    if (std::optional<Claim> onBus = claimOnSessionBus()) {
        return std::move(*onBus);
    }
    if (std::optional<Claim> inFolder = claimInRuntimeFolder()) {
        return std::move(*inFolder);
    }
    reportNotice("with no session bus and no usable XDG_RUNTIME_DIR, a second start of the "
                 "program cannot be noticed");
    return Claim{std::make_unique<UnheldInstance>(), false};
}

} // namespace velkin
