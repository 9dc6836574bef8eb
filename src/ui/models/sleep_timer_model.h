#pragma once

#include "ui/models/controller_follower.h"

#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velkin {

class SleepTimer;

// The sleep timer as the screens show it: whether it runs, the time left (announced once a
// second while it runs, and not at all otherwise), and what was chosen last.
class SleepTimerModel : public ControllerFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool fading READ fading NOTIFY changed)
    Q_PROPERTY(int lastChoiceMinutes READ lastChoiceMinutes NOTIFY changed)
    Q_PROPERTY(bool quitsAtEnd READ quitsAtEnd NOTIFY changed)
    // Whole seconds and whole minutes left, each rounded up; 0 when no timer runs.
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY ticked)
    Q_PROPERTY(int minutesLeft READ minutesLeft NOTIFY ticked)
    // The time left as a clock shows it: "22:41", "1:29:59".
    Q_PROPERTY(QString timeLeftText READ timeLeftText NOTIFY ticked)

  public:
    explicit SleepTimerModel(QObject* parent = nullptr);

    bool running() const;
    bool fading() const;
    int lastChoiceMinutes() const;
    bool quitsAtEnd() const;
    int secondsLeft() const;
    int minutesLeft() const;
    QString timeLeftText() const;

    // Each starts the controller's work and returns at once.
    Q_INVOKABLE void start(int minutes);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void setQuitsAtEnd(bool quits);

    // "1 min", "90 min", "2 h", "1 h 40 min": a length as the choices name it.
    Q_INVOKABLE static QString lengthText(int minutes);

  signals:
    void changed();
    void ticked();

  protected:
    QMetaObject::Connection listen(OndrelController& controller) override;
    void refresh() override { timerChanged(); }

  private:
    SleepTimer* timer() const;
    void timerChanged();
    // Wakes again when the shown second changes.
    void tick();

    QTimer ticker_;
};

} // namespace velkin
