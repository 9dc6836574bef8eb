#pragma once

#include "controller/ondrel_controller.h"
#include "media_controls/mix_summary.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace velkin {

// The program as a media player on a D-Bus connection (the MPRIS interfaces), so that the
// desktop's media keys and its shell's media controls pause and resume the whole mix.
class MprisService : public QObject {
    Q_OBJECT

  public:
    // What the desktop may ask of the window.
    struct WindowActions {
        std::function<void()> raise;
        // The program's normal way out, as if the user closed the window.
        std::function<void()> quit;
    };

    static constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";

    // Publishes at once on `bus`: the object, then the bus name
    // "org.mpris.MediaPlayer2.velkin_mixer", or when another program holds it the same name
    // with ".instance<pid>" added. See busName() and failure().
    MprisService(OndrelController& controller, WindowActions window, QDBusConnection bus);
    ~MprisService() override;

    // The bus name held; empty when publishing failed.
    const QString& busName() const { return busName_; }
    // Why publishing failed; empty when it did not.
    const QString& failure() const { return failure_; }

    // For the adaptors.
    MixSummary summary() const;
    QVariantMap metadata() const;
    // The master volume; a client's value is brought into 0..1.
    double volume() const;
    void setVolume(double volume);
    void play();
    void pause();
    void playPause();
    void raise();
    void quit();

  private:
    void publish();
    // Tells the bus which of the player's properties changed since it was last told.
    void announceChanges();

    QPointer<OndrelController> controller_;
    WindowActions window_;
    QDBusConnection bus_;
    QString busName_;
    QString failure_;
    MixSummary announced_;
    double announcedVolume_ = 1.0;
};

} // namespace velkin
