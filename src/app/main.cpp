#include "startup.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelkinPlugin)

int main(int argc, char* argv[]) {
    return velkin::runProgram(argc, argv);
}
