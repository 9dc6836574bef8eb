#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWindow;

namespace velkin {

// While `keepPlaying` says so, closing the window hides it instead, and the mix plays on;
// otherwise the close goes on as before, and ends the program. Nothing is hidden once the
// program has begun to end.
class KeepPlayingOnClose : public QObject {
    Q_OBJECT

  public:
    KeepPlayingOnClose(QWindow& window, std::function<bool()> keepPlaying,
                       std::function<bool()> ending);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWindow> window_;
    std::function<bool()> keepPlaying_;
    std::function<bool()> ending_;
};

} // namespace velkin
