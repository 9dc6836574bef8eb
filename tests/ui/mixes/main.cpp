/*
 * Runs the mixes QML tests with the application set up by QuickTestSetup.
 */
#include "quick_test_setup.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelkinPlugin)

QUICK_TEST_MAIN_WITH_SETUP(mixes, velkin::QuickTestSetup)
