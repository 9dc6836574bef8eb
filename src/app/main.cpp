/*
 * Hands the command line to runProgram, with two QML plugins imported statically.
 */
#include "app/startup.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelkinPlugin)
Q_IMPORT_QML_PLUGIN(Velkin_ControlsPlugin)

int main(int argc, char* argv[]) {
    return velkin::runProgram(argc, argv);
}
