#pragma once

#include "controller/ondrel_controller.h"
#include "fake_platform.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

namespace velkin {

// A controller on fake platform parts, for screen tests written in QML.
//
//   TestBoard { id: board; savedSettings: { "ondrel_theme_index": 5 } }
//   board.start()            // constructs the controller and waits for init
//   HomeScreen { controller: board.controller }
//   board.calls("p1.setVolume") // the fake call log
//
// Integers in savedSettings are stored as integers, everything else as text.
class TestBoard : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap savedSettings READ savedSettings WRITE setSavedSettings NOTIFY
                   savedSettingsChanged)
    Q_PROPERTY(velkin::OndrelController* controller READ controller NOTIFY controllerChanged)

  public:
    explicit TestBoard(QObject* parent = nullptr);
    ~TestBoard() override;

    QVariantMap savedSettings() const { return savedSettings_; }
    void setSavedSettings(const QVariantMap& settings);
    OndrelController* controller() const { return controller_.get(); }

    // A controller that has not run init: not ready.
    Q_INVOKABLE void construct();
    // Runs init on the constructed controller and waits for it; a failure is a QML exception.
    Q_INVOKABLE void init();
    // construct() and init().
    Q_INVOKABLE void start();
    // Waits for an operation, as a view never would; for setting a scene up.
    Q_INVOKABLE void addChannel(const QString& soundId);
    Q_INVOKABLE void cycleTheme();
    // Gives the channel at `index` in board order another sound.
    Q_INVOKABLE void changeChannelSound(int index, const QString& soundId);
    // Ends the controller's life as the shell does (dispose, then destruction).
    Q_INVOKABLE void destroyController();

    // The controller's records as {id, soundId, volume} maps, in board order.
    Q_INVOKABLE QVariantList channels() const;

    Q_INVOKABLE QStringList log() const;
    Q_INVOKABLE QStringList calls(const QString& prefix) const;
    Q_INVOKABLE void clearLog();
    Q_INVOKABLE QVariant savedText(const QString& key) const;
    Q_INVOKABLE QVariant savedInt(const QString& key) const;

    // Moves the fake clock on, ringing the alarms that come due.
    Q_INVOKABLE void advanceClock(int milliseconds);

    // Hold every call starting with `prefix` until releaseAll().
    Q_INVOKABLE void holdEvery(const QString& prefix);
    Q_INVOKABLE int waitingCount() const;
    Q_INVOKABLE void releaseAll();

  signals:
    void savedSettingsChanged();
    void controllerChanged();

  private:
    void run(QCoro::Task<> task);

    QVariantMap savedSettings_;
    std::unique_ptr<FakePlatform> platform_;
    std::unique_ptr<OndrelController> controller_;
};

// Registers TestBoard and AccessibilityProbe as "Velkin.Testing" 1.0 for QML.
void registerTestHarness();

} // namespace velkin
