#include "app/startup.h"

#include "app/keep_playing.h"
#include "app/program_end.h"
#include "app/real_platform.h"
#include "app/scene_graph_choice.h"
#include "app/shell_window.h"
#include "app/single_instance.h"
#include "app/window_return.h"
#include "controller/ondrel_controller.h"
#include "controller/sleep_timer.h"
#include "media_controls/media_controls.h"
#include "platform/failure.h"
#include "platform/wait_for_task.h"
#include "ui/controls/icon_button_accessibility.h"
#include "ui/controls/theme.h"
#include "ui/models/window_size_memory.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QThreadPool>
#include <QUrl>
#include <exception>
#include <iostream>
#include <optional>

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

// The shell's initial properties: the controller, and the size the window had last time,
// or one that fits the screen it opens on.
QVariantMap shellProperties(OndrelController& controller, const WindowSizeMemory& windowSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = windowSize.startSize(screen ? screen->availableSize() : QSize());
    return {{QStringLiteral("controller"), QVariant::fromValue(&controller)},
            {QStringLiteral("width"), size.width()},
            {QStringLiteral("height"), size.height()}};
}

// What the desktop may ask of the program: its window back, or its normal end.
MprisService::WindowActions desktopActions(QQuickWindow* window, ProgramEnd& end) {
    QPointer<QQuickWindow> target(window);
    return {[target] {
                if (target) {
                    bringWindowBack(*target);
                }
            },
            [&end] { end.begin(QStringLiteral("the desktop asked the program to quit")); }};
}

// Nothing when another start is the program: this one is then to end.
std::optional<SingleInstance::Claim> claimTheProgram() {
    try {
        return SingleInstance::claim();
    } catch (...) {
        reportUnhandledFailure("starting", std::current_exception());
        return std::nullopt;
    }
}

// The end writes what could not be written before, and from its first moment later starts
// wait for it to finish.
void prepareTheEnd(ProgramEnd& end, FilePreferencesStore& store, SingleInstance& instance) {
    end.setLastSave([&store] { return store.saveEverything(); });
    QObject::connect(&end, &ProgramEnd::ending, &store, [&store, &instance] {
        instance.ending();
        store.hurry();
    });
}

} // namespace

int runProgram(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    // Before anything is loaded or heard: a second start only shows the first one's window.
    const std::optional<SingleInstance::Claim> claim = claimTheProgram();
    if (!claim) {
        return 1;
    }
    if (claim->handedOver) {
        return 0;
    }
    SingleInstance& instance = *claim->instance;
    describeApplication();
    // Qt's software painter hands every fill of a hundred rows or more, and every picture it
    // scales, to the global pool's threads in pieces and waits for them. A dragged slider
    // repaints a tall strip sixty times a second, and waking a thread per piece cost more
    // than the painting: one thread does the same work for a quarter less of a core. After a
    // repaint it would otherwise idle for Qt's default 30 s.
    QThreadPool::globalInstance()->setExpiryTimeout(2000);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    useSceneGraph(chooseSceneGraph(gatherGraphicsFacts()));

    RealPlatform platform;
    OndrelController controller(platform.platform());
    if (!finishes("setting up the board", controller.init())) {
        return 1;
    }

    // From here on, closing the window and the termination signals end the program cleanly.
    // (Until then a signal ends it at once, which loses nothing: nothing has changed yet.)
    ProgramEnd end;
    prepareTheEnd(end, *platform.preferencesStore(), instance);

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
    KeepPlayingOnClose keepPlaying(
        *window, [&controller] { return controller.keepsPlaying(); },
        [&end] { return end.isEnding(); });
    MediaControls mediaControls(controller, *window, desktopActions(window, end));
    QObject::connect(&controller.sleepTimer(), &SleepTimer::quitRequested, &end,
                     [&end] { end.begin(QStringLiteral("the sleep timer ended")); });
    // Its look at a close comes before the one that may hide the window.
    windowSize.follow(window);
    QObject::connect(&instance, &SingleInstance::activationRequested, window,
                     [window] { bringWindowBack(*window); });
    return app.exec();
}

} // namespace velkin
