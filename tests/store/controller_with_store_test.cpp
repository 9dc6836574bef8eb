/*
 * Runs the controller on a store that writes a real preferences file and checks both from outside.
 * One test closes the pair and opens a second on the same path, one starts from values of the
 * wrong JSON kind, and one makes file creation fail and then work again. In each, init() has to
 * finish before channels are read or changed, because it loads the board. Waiting for a change's
 * task also waits for its save, which is why a failed save throws there.
 */
#include "controller/saved_settings.h"
#include "controller_on_file_store.h"
#include "store_fixture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>

namespace velkin {
namespace {

using testing_support::StoreFolder;

TEST(ControllerWithStore, ABoardComesBackAfterARestart) {
    StoreFolder folder;
    QString savedBoard;
    {
        // The inner scope destroys this controller and its store before the second opens the same
        // path, so the second can learn the board only from the file.
        ControllerOnFileStore first(folder.path);
        waitForTask(first.controller.init());
        EXPECT_TRUE(folder.neighbours().isEmpty()) << "starting saves nothing";
        waitForTask(first.controller.setChannelVolume(first.controller.channels()[2]->id, 0.8));
        waitForTask(first.controller.cycleTheme());
        waitForTask(first.controller.addChannel("cave_drip"));
        waitForTask(first.controller.setSoundEnabled("fire", false));
        savedBoard = encodeChannelList(first.controller.channels());
    }
    ControllerOnFileStore second(folder.path);
    waitForTask(second.controller.init());
    EXPECT_EQ(encodeChannelList(second.controller.channels()), savedBoard);
    EXPECT_EQ(second.controller.themeIndex(), 1);
    EXPECT_EQ(second.controller.disabledSoundIds(), QStringList{"fire"});
}

TEST(ControllerWithStore, AValueOfAnotherKindIsReportedAndTreatedAsAbsent) {
    StoreFolder folder;
    // The theme index is text where a number belongs and the channel list is an array where text
    // belongs, so both fall back: index 0, not 2, and the seven starting channels. The
    // switched-off list is JSON inside a text, the right kind, and still loads.
    folder.put(R"({"ondrel_theme_index":"2","ondrel_channels_json":[],)"
               R"("ondrel_disabled_sound_ids_json":"[\"rain\"]"})");
    ControllerOnFileStore program(folder.path);
    testing::internal::CaptureStderr();
    waitForTask(program.controller.init());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(program.controller.themeIndex(), 0);
    EXPECT_EQ(program.controller.channels().size(), 7u);
    EXPECT_EQ(program.controller.disabledSoundIds(), QStringList{"rain"});
    EXPECT_NE(errors.find("ondrel_theme_index"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ondrel_channels_json"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

struct ShownCase {
    const char* name;
    int error;
    // What the window says; "<folder>" stands for the store's folder as shown.
    QString shown;
};

void PrintTo(const ShownCase& value, std::ostream* out) {
    *out << value.name;
}

class SaveProblem : public testing::TestWithParam<ShownCase> {};

// The window is told while changes cannot be saved, and told again once a save succeeds.
TEST_P(SaveProblem, IsShownUntilASaveSucceeds) {
    StoreFolder folder;
    // Declared before the program and so destroyed after it: the open call below keeps a reference
    // to it.
    std::atomic<bool> failing{false};
    StoreOptions options;
    // An hour keeps the store's own retry out of the test, so only the two volume changes can
    // alter the announced count.
    options.firstRetry = std::chrono::hours(1);
    const int error = GetParam().error;
    options.calls.open = [&failing, error](const char* path, int flags, mode_t mode) {
        // Only opens that may create a file fail; opening for reading still works.
        if (failing && (flags & O_CREAT)) {
            errno = error;
            return -1;
        }
        return FileCalls::systemOpen(path, flags, mode);
    };
    ControllerOnFileStore program(folder.path, std::move(options));
    OndrelController& controller = program.controller;
    waitForTask(controller.init());
    EXPECT_EQ(controller.saveProblem(), QString());
    int announced = 0;
    QObject::connect(&controller, &OndrelController::saveProblemChanged, [&] { ++announced; });
    const QString id = controller.channels()[0]->id;

    failing = true;
    EXPECT_THROW(waitForTask(controller.setChannelVolume(id, 0.5)), PlatformError);
    QString shown = GetParam().shown;
    // The disk-full text has no placeholder, so this leaves it as it is.
    shown.replace("<folder>", displayPath(QFile::encodeName(folder.folder)));
    EXPECT_EQ(controller.saveProblem(), shown);
    EXPECT_EQ(announced, 1);

    failing = false;
    waitForTask(controller.setChannelVolume(id, 0.6));
    EXPECT_EQ(controller.saveProblem(), QString());
    EXPECT_EQ(announced, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveProblem,
    testing::Values(ShownCase{"DiskFull", ENOSPC, "Changes can't be saved: the disk is full"},
                    ShownCase{"FolderNotWritable", EACCES,
                              "Changes can't be saved: <folder> is not writable"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkin
