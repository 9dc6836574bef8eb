#pragma once

#include "platform/preferences_store.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <optional>

class QQuickWindow;

namespace velkin {

// Remembers the size of the program's window in the preferences store, under a key of its
// own that the board's saved settings never touch, and gives it back at the next start.
//
// A size is saved once the window has settled at it (a drag of the window's corner resizes
// it many times), and only a size the user chose for a normal window: not while it is
// maximised, full screen or minimised, and not the size it was given at start.
class WindowSizeMemory : public QObject {
    Q_OBJECT

  public:
    static inline const QString key = QStringLiteral("velkin_window_size_json");
    // How long the size must stay unchanged before it is saved.
    static constexpr int settleMs = 500;

    // The window's size at a first start, on a screen that has room for it.
    static constexpr QSize firstSize{420, 860};
    // The shell's own minimum size (Main.qml), which no fitting goes below.
    static constexpr QSize smallestSize{360, 480};
    // What a window manager's frame takes around the window: its title bar, mostly.
    static constexpr QSize frameAllowance{0, 48};

    explicit WindowSizeMemory(PreferencesStore& store, QObject* parent = nullptr);

    // The saved size, made to fit within `available` (the screen's free area) with its
    // frame; nothing when no usable size is saved.
    std::optional<QSize> savedSize(QSize available) const;
    // The size to open the window at: the saved one, or else the first size, made smaller in
    // the same portrait shape where the screen is too low for it, down to the smallest size.
    // An invalid `available` (no screen known) fits any size.
    QSize startSize(QSize available) const;
    static QSize fittedFirstSize(QSize available);

    // Saves the window's size from now on whenever it settles; a pending save is made at
    // once when the window closes.
    void follow(QQuickWindow* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sizeChanged();
    void saveNow();

    PreferencesStore& store_;
    QPointer<QQuickWindow> window_;
    QTimer settle_;
};

} // namespace velkin
