// Runs the controller on the real preferences store with fake audio, in one of two modes.
//
//   store_crash_harness SEED
//     Applies random operations one after the other until it is killed. Before an
//     operation's save can begin it prints "STARTED <state>"; once the operation has finished
//     saving it prints "SAVED <state>". The crash test compares the file left behind with them.
//
//   store_crash_harness --end[=stalled-player|=stalled-disk|=slow-teardown|=full-disk|
//                              =disk-freed-at-the-end] SEED
//     Ends the way the program does (SIGTERM, SIGINT, SIGHUP). Operations start every
//     millisecond, several in flight at once, as a person's input would start them; after
//     each it prints "ACK <state>", the state that now holds every change acknowledged so
//     far. Player steps answer a millisecond or so later. Once the end begins, no more
//     operations start; at the end it prints "END <state>". With stalled-player one volume
//     change never gets an answer from its player; with stalled-disk no file write ever
//     finishes; with slow-teardown everything ends well but the tear-down after the event
//     loop never does. With full-disk no file write has room; with disk-freed-at-the-end
//     none has until every operation has finished, just before the end's last save.
//
// The kill mode writes as fast as the disk takes it, so that kills land inside file writes;
// the end modes space file writes as the program does.
//
// "READY <state>" comes first in both modes, once the board is loaded. A state is the theme
// index, the saved channel list text and the saved switched-off list text.

#include "app/program_end.h"
#include "controller/ondrel_controller.h"
#include "controller/saved_settings.h"
#include "fake_audio.h"
#include "fake_mix.h"
#include "platform/wait_for_task.h"
#include "store/file_preferences_store.h"
#include "store/preferences_file.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

using namespace velkin;

namespace {

void printLine(const char* tag, const QString& state) {
    // One write() per line: a pipe never interleaves or splits writes this small.
    const std::string line = std::string(tag) + ' ' + state.toStdString() + '\n';
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        std::_Exit(1);
    }
}

QString stateOf(qint64 themeIndex, const OndrelController& controller) {
    return QString::number(themeIndex) + ' ' + encodeChannelList(controller.channels()) + ' ' +
           encodeSoundIdList(controller.disabledSoundIds());
}

QString stateOf(const OndrelController& controller) {
    return stateOf(controller.themeIndex(), controller);
}

QString soundOtherThan(std::mt19937& random, const QString& current) {
    for (;;) {
        const SoundPreset& preset = soundCatalog[random() % soundCatalog.size()];
        const QString id = QString::fromUtf8(preset.id.data(), preset.id.size());
        if (id != current) {
            return id;
        }
    }
}

struct Operation {
    const char* name;
    QCoro::Task<> task;
};

// Every operation chosen here changes the board, so every one ends with a save.
Operation randomOperation(std::mt19937& random, OndrelController& controller) {
    const auto& channels = controller.channels();
    if (channels.empty()) {
        return {"addChannel", controller.addChannel(soundOtherThan(random, {}))};
    }
    const auto& channel = channels[random() % channels.size()];
    switch (random() % 5) {
    case 0:
        return {"addChannel", controller.addChannel(soundOtherThan(random, {}))};
    case 1:
        if (channels.size() > 1) {
            return {"removeChannel", controller.removeChannel(channel->id)};
        }
        return {"addChannel", controller.addChannel(soundOtherThan(random, {}))};
    case 2:
        return {"changeChannelSound", controller.changeChannelSound(
                                          channel->id, soundOtherThan(random, channel->soundId))};
    default:
        return {"setChannelVolume",
                controller.setChannelVolume(channel->id,
                                            std::uniform_real_distribution<double>(0, 1)(random))};
    }
}

// The one store of the run, at the default path; `stalled` makes every file write hang,
// `full` every one fail for want of room.
class HarnessStores : public PreferencesStoreProvider {
  public:
    explicit HarnessStores(std::chrono::milliseconds spacing) : spacing_(spacing) {}

    QCoro::Task<PreferencesStore*> obtainStore() override {
        if (!store_) {
            StoreOptions options;
            options.spacing = spacing_;
            options.aroundWrite = [this](const std::function<void()>& write) {
                while (stalled) {
                    std::this_thread::sleep_for(std::chrono::hours(1));
                }
                write();
            };
            options.calls.write = [this](int fd, const void* data, size_t size) -> ssize_t {
                if (full) {
                    errno = ENOSPC;
                    return -1;
                }
                return FileCalls::systemWrite(fd, data, size);
            };
            store_ = std::make_unique<FilePreferencesStore>(defaultPreferencesPath(), options);
        }
        co_return store_.get();
    }
    FilePreferencesStore* store() const { return store_.get(); }

    std::atomic<bool> stalled{false};
    std::atomic<bool> full{false};

  private:
    std::chrono::milliseconds spacing_;
    std::unique_ptr<FilePreferencesStore> store_;
};

struct Harness {
    explicit Harness(std::chrono::milliseconds spacing) : stores(spacing) {}

    FakeSteps steps;
    FakeAudioSessionProvider sessions{steps};
    FakeAudioPlayerFactory players{steps};
    HarnessStores stores;
    FakeMixControls mix{steps};
    FakeClock clock;
    OndrelController controller{Platform{sessions, stores, players, mix, clock}};
};

[[noreturn]] void runUntilKilled(Harness& harness, std::mt19937& random) {
    OndrelController& controller = harness.controller;
    FakeSteps& steps = harness.steps;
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
                                 : randomOperation(random, controller).task;
            printLine("STARTED", stateOf(controller));
            steps.releaseAll();
            waitForTask(std::move(operation));
        }
        printLine("SAVED", stateOf(controller));
    }
}

enum class Stall { None, Player, Disk, Teardown, FullDisk, DiskFreedAtTheEnd };

// Like a person at the window: an operation now and then, never waiting for one to finish.
void startSomething(std::mt19937& random, OndrelController& controller) {
    const unsigned pick = random() % 12;
    if (pick == 0) {
        startReported("cycleTheme", controller.cycleTheme());
    } else if (pick == 1) {
        const QString soundId = soundOtherThan(random, {});
        startReported("setSoundEnabled",
                      controller.setSoundEnabled(soundId, !controller.isSoundEnabled(soundId)));
    } else if (controller.channels().size() >= 12) {
        startReported("removeChannel", controller.removeChannel(controller.channels()[0]->id));
    } else {
        Operation operation = randomOperation(random, controller);
        startReported(operation.name, std::move(operation.task));
    }
}

int runUntilEnded(Harness& harness, std::mt19937& random, Stall stall, ProgramEnd& end) {
    OndrelController& controller = harness.controller;
    FakeSteps& steps = harness.steps;
    std::shared_ptr<StepGate> stalledStep;
    if (stall == Stall::Player) {
        stalledStep = steps.holdNext(QStringLiteral("p1.setVolume"));
        startReported("setChannelVolume",
                      controller.setChannelVolume(controller.channels().at(0)->id, 0.5));
    }
    harness.stores.stalled = stall == Stall::Disk;
    harness.stores.full = stall == Stall::FullDisk || stall == Stall::DiskFreedAtTheEnd;
    steps.holdEvery(QStringLiteral("p"));

    QTimer input;
    input.setInterval(1);
    QObject::connect(&input, &QTimer::timeout, [&] {
        startSomething(random, controller);
        printLine("ACK", stateOf(controller));
    });
    QObject::connect(&end, &ProgramEnd::ending, &input, &QTimer::stop);
    QTimer answers;
    answers.setInterval(1);
    QObject::connect(&answers, &QTimer::timeout, [&] {
        // Only those waiting now: a step that arrives meanwhile waits for the next tick.
        for (const auto& gate : steps.waiting()) {
            if (gate != stalledStep) {
                gate->release();
            }
        }
        steps.clearLog();
    });
    input.start();
    answers.start();
    const int status = QCoreApplication::exec();
    printLine("END", stateOf(controller));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::optional<Stall> endMode;
    int seedArgument = 1;
    if (argc > 2 && std::strncmp(argv[1], "--end", 5) == 0) {
        const std::string mode = argv[1];
        endMode = mode == "--end=stalled-player"          ? Stall::Player
                  : mode == "--end=stalled-disk"          ? Stall::Disk
                  : mode == "--end=slow-teardown"         ? Stall::Teardown
                  : mode == "--end=full-disk"             ? Stall::FullDisk
                  : mode == "--end=disk-freed-at-the-end" ? Stall::DiskFreedAtTheEnd
                                                          : Stall::None;
        seedArgument = 2;
    }
    std::mt19937 random(argc > seedArgument ? std::stoul(argv[seedArgument])
                                            : std::random_device()());
    Harness harness(endMode ? StoreOptions().spacing : std::chrono::milliseconds(0));
    waitForTask(harness.controller.init());
    if (!endMode) {
        printLine("READY", stateOf(harness.controller));
        runUntilKilled(harness, random);
    }
    // As in the program: watching for the end before anything can change, and writing at
    // the end what could not be written before.
    ProgramEnd end;
    FilePreferencesStore& store = *harness.stores.store();
    const bool freedAtTheEnd = endMode == Stall::DiskFreedAtTheEnd;
    end.setLastSave([&store, &harness, freedAtTheEnd] {
        if (freedAtTheEnd) {
            harness.stores.full = false;
        }
        return store.saveEverything();
    });
    QObject::connect(&end, &ProgramEnd::ending, &store, [&store] { store.hurry(); });
    printLine("READY", stateOf(harness.controller));
    const int status = runUntilEnded(harness, random, *endMode, end);
    if (*endMode == Stall::Teardown) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
    // As the shell does when it is torn down.
    harness.controller.dispose();
    return status;
}
