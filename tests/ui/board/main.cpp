/*
 * Runs the board's QML tests: Setup chooses the Basic style, then gives the QML engine the
 * resource import path and the test harness types.
 */
#include "test_board.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelkinPlugin)

class Setup : public QObject {
    Q_OBJECT
  public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        velkin::registerTestHarness();
    }
};

QUICK_TEST_MAIN_WITH_SETUP(board, Setup)

#include "main.moc"
