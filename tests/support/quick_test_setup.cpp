#include "quick_test_setup.h"

#include "test_board.h"
#include "ui/controls/icon_button_accessibility.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace velkin {

void QuickTestSetup::applicationAvailable() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    installIconButtonAccessibility();
}

void QuickTestSetup::qmlEngineAvailable(QQmlEngine* engine) {
    // The static module's QML files are found through its resources.
    engine->addImportPath(QStringLiteral("qrc:/"));
    registerTestHarness();
}

} // namespace velkin
