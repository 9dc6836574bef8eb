// Runs the controller on the real preferences store and applies random operations until it
// is killed. Before an operation's save can begin it prints "STARTED <state>"; once the
// operation has finished saving it prints "SAVED <state>", where a state is the theme index
// and the saved channel list text. "READY <state>" comes first, once the board is loaded. The crash
// test compares the file left behind with them.

#include "controller_on_file_store.h"
#include "saved_settings.h"
#include "wait_for_task.h"

#include <QCoreApplication>
#include <algorithm>
#include <random>
#include <string>
#include <unistd.h>

using namespace velkin;

namespace {

void printLine(const char* tag, const QString& state) {
    // One write() per line: a pipe never interleaves or splits writes this small.
    const std::string line = std::string(tag) + ' ' + state.toStdString() + '\n';
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0)
        std::_Exit(1);
}

QString stateOf(qint64 themeIndex, const OndrelController& controller) {
    return QString::number(themeIndex) + ' ' + encodeChannelList(controller.channels());
}

QString soundOtherThan(std::mt19937& random, const QString& current) {
    for (;;) {
        const SoundPreset& preset = soundCatalog[random() % soundCatalog.size()];
        const QString id = QString::fromUtf8(preset.id.data(), preset.id.size());
        if (id != current)
            return id;
    }
}

// Every operation chosen here changes the board, so every one ends with a save.
QCoro::Task<> randomOperation(std::mt19937& random, OndrelController& controller) {
    const auto& channels = controller.channels();
    const QString someId = channels[random() % channels.size()]->id;
    switch (random() % 5) {
    case 0:
        return controller.addChannel(soundOtherThan(random, {}));
    case 1:
        if (channels.size() > 1)
            return controller.removeChannel(someId);
        return controller.addChannel(soundOtherThan(random, {}));
    case 2: {
        const auto channel = std::find_if(channels.begin(), channels.end(),
                                          [&](const auto& c) { return c->id == someId; });
        return controller.changeChannelSound(someId, soundOtherThan(random, (*channel)->soundId));
    }
    default:
        return controller.setChannelVolume(someId,
                                           std::uniform_real_distribution<double>(0, 1)(random));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::mt19937 random(argc > 1 ? std::stoul(argv[1]) : std::random_device()());
    ControllerOnFileStore program;
    OndrelController& controller = program.controller;
    FakeSteps& steps = program.steps;
    waitForTask(controller.init());
    printLine("READY", stateOf(controller.themeIndex(), controller));
    // Holding every player step lets the record change before the save can start.
    steps.holdEvery(QStringLiteral("p"));
    for (;;) {
        steps.clearLog();
        if (controller.channels().empty() || random() % 6 == 0) {
            printLine("STARTED", stateOf(nextThemeIndex(controller.themeIndex()), controller));
            waitForTask(controller.cycleTheme());
        } else {
            auto operation = controller.channels().size() >= 10
                                 ? controller.removeChannel(controller.channels().front()->id)
                                 : randomOperation(random, controller);
            printLine("STARTED", stateOf(controller.themeIndex(), controller));
            steps.releaseAll();
            waitForTask(std::move(operation));
        }
        printLine("SAVED", stateOf(controller.themeIndex(), controller));
    }
}
