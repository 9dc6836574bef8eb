#include "startup.h"

#include "desktop_orientation.h"
#include "failure.h"
#include "icon_button_accessibility.h"
#include "media_controls.h"
#include "ondrel_controller.h"
#include "program_end.h"
#include "real_platform.h"
#include "scene_graph_choice.h"
#include "shell_window.h"
#include "theme.h"
#include "wait_for_task.h"
#include "window_size_memory.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QThreadPool>
#include <QUrl>
#include <exception>
#include <iostream>

namespace velkin {

namespace {

void describeApplication() {
    QGuiApplication::setApplicationName(QStringLiteral("velkin-mixer"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velkin Mixer"));
    QGuiApplication::setDesktopFileName(QStringLiteral("velkin-mixer"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/velkin-mixer.png")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Our Material 3 controls sit on the templates; the Basic style fills in the rest.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Theme::loadFonts();
    installIconButtonAccessibility();
}

// One step before the window exists; its failure ends the program.
bool finishes(const char* operation, QCoro::Task<> task) {
    try {
        waitForTask(std::move(task));
        return true;
    } catch (...) {
        reportUnhandledFailure(operation, std::current_exception());
        return false;
    }
}

// The shell's initial properties: the controller, and the size the window had last time.
QVariantMap shellProperties(OndrelController& controller, const WindowSizeMemory& windowSize) {
    QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue(&controller)}};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (const auto size = windowSize.savedSize(screen ? screen->availableSize() : QSize())) {
        properties.insert(QStringLiteral("width"), size->width());
        properties.insert(QStringLiteral("height"), size->height());
    }
    return properties;
}

} // namespace

int runProgram(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    describeApplication();
    // Qt's software painter lends pictures to be scaled and blended to the global pool's
    // threads; after a repaint they would otherwise idle for Qt's default 30 s.
    QThreadPool::globalInstance()->setExpiryTimeout(2000);
    useSceneGraph(chooseSceneGraph(gatherGraphicsFacts()));

    DesktopOrientationService orientation;
    if (!finishes(
            "asking for portrait orientation",
            orientation.allowOrientations({Orientation::PortraitUp, Orientation::PortraitDown}))) {
        return 1;
    }

    RealPlatform platform;
    OndrelController controller(platform.platform());
    if (!finishes("setting up the board", controller.init())) {
        return 1;
    }

    // From here on, closing the window and the termination signals end the program cleanly.
    // (Until then a signal ends it at once, which loses nothing: nothing has changed yet.)
    ProgramEnd end;

    WindowSizeMemory windowSize(*platform.preferencesStore());

    // Declared after the controller, so it goes first: tearing down the shell disposes the
    // controller while it still exists.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties(shellProperties(controller, windowSize));
    engine.load(QUrl(QStringLiteral("qrc:/Velkin/Main.qml")));
    QQuickWindow* window = shellWindow(engine.rootObjects());
    if (window == nullptr) {
        std::cerr << "velkin-mixer: the window could not be created\n";
        return 1;
    }
    MediaControls mediaControls(controller, *window);
    windowSize.follow(window);
    return app.exec();
}

} // namespace velkin
