#pragma once

#include "app/single_instance.h"

#include <QDBusConnection>
#include <QVariantMap>
#include <optional>

namespace velkin {

// The program's claim as the owner of a well-known name on the session bus. The bus grants
// a name to one connection at a time, so of two starts at the same instant exactly one owns
// it; the other asks the owner to show its window. The name goes when the process does.
class BusInstance : public SingleInstance {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velkinmixer.VelkinMixer.Instance")

  public:
    static constexpr const char* busName = "org.velkinmixer.VelkinMixer";
    static constexpr const char* objectPath = "/org/velkinmixer/VelkinMixer";
    static constexpr const char* interfaceName = "org.velkinmixer.VelkinMixer.Instance";

    explicit BusInstance(QDBusConnection bus);
    ~BusInstance() override;

    void ending() override { ending_ = true; }

  public slots:
    // Called by a later start. False while this program is ending: the caller then waits for
    // the name. `platformData` is for what a desktop passes on (none is used yet).
    Q_SCRIPTABLE bool Activate(const QVariantMap& platformData);

  private:
    QDBusConnection bus_;
    bool ending_ = false;
};

// Nothing when there is no session bus, or it will not let the program own the name.
std::optional<SingleInstance::Claim> claimOnSessionBus();

} // namespace velkin
