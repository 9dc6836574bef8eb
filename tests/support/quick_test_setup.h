#pragma once

#include <QObject>

class QQmlEngine;

namespace velkin {

// What every Qt Quick test executable of the screens needs before its QML runs: the style,
// the static module's resources as an import path, and the test harness types.
class QuickTestSetup : public QObject {
    Q_OBJECT
  public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
};

} // namespace velkin
