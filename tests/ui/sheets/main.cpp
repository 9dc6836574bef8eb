/*
 * Runs the sheets QML tests, with the static controls plugin imported too.
 */
#include "quick_test_setup.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelkinPlugin)
Q_IMPORT_QML_PLUGIN(Velkin_ControlsPlugin)

QUICK_TEST_MAIN_WITH_SETUP(sheets, velkin::QuickTestSetup)
