#include "quick_test_setup.h"

#include "accessible_item_fixes.h"
#include "test_board.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace velkin {

void QuickTestSetup::applicationAvailable() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    installAccessibleItemFixes();
}

void QuickTestSetup::qmlEngineAvailable(QQmlEngine* engine) {
    // The static module's QML files are found through its resources.
    engine->addImportPath(QStringLiteral("qrc:/"));
    registerTestHarness();
}

} // namespace velkin
