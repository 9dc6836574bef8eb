#pragma once

#include "app/single_instance.h"

#include <QByteArray>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace velkin {

// The program's claim where there is no session bus: an exclusive lock on
// $XDG_RUNTIME_DIR/velkin-mixer.lock, held for its whole life (the system drops it when the
// process goes, however it goes), and a socket beside it on which later starts ask for the
// window. A second lock, velkin-mixer.start.lock, makes a start's look at the first lock and
// the socket one step: a start holds it while it takes the first lock and opens its socket,
// or finds them taken and connects; the program holds it from the moment it begins to end
// until it has gone, so that a start then waits instead of asking.
class RuntimeFolderInstance : public SingleInstance {
    Q_OBJECT

  public:
    RuntimeFolderInstance(int lifeLock, int startLock, std::unique_ptr<QLocalServer> server);
    ~RuntimeFolderInstance() override;

    void ending() override;

  private:
    void answer(QLocalSocket* socket);

    int lifeLock_;
    int startLock_;
    std::unique_ptr<QLocalServer> server_;
    bool ending_ = false;
};

// Nothing when $XDG_RUNTIME_DIR is not set or cannot be used (standard error is told why).
std::optional<SingleInstance::Claim> claimInRuntimeFolder();

} // namespace velkin
