#pragma once

#include <QObject>
#include <memory>

namespace velkin {

// The claim of this process to be its user's one program, held for the whole run. A later
// start hands over to it (activationRequested) and ends, so that there is never a second
// stream or a second writer of the preferences file.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    struct Claim {
        // This start is the program; nothing when it handed over.
        std::unique_ptr<SingleInstance> instance;
        // The program was running already and has been asked to show its window.
        bool handedOver = false;
    };

    // Decides before the store is loaded and before any audio starts: by a name on the
    // session bus where there is one, else by a lock and a socket in $XDG_RUNTIME_DIR. Two
    // starts at the same instant make one program. While the running program is ending,
    // this waits until it has gone (its last changes are on disk by then) and claims in its
    // place. With neither bus nor folder there is nothing to claim with: standard error is
    // told, and the claim holds nothing. Throws PlatformError when the running program
    // cannot be reached.
    static Claim claim();

    // From now on later starts wait until this program has ended, then start in its place.
    virtual void ending() = 0;

  signals:
    // A later start asked for the window.
    void activationRequested();
};

} // namespace velkin
