// What standard error says when an operation a view started fails: the program's name, what
// it was doing, in words, and why.
#include "fake_platform.h"
#include "platform/wait_for_task.h"
#include "ui/models/board_model.h"
#include "ui/models/library_model.h"
#include "ui/models/picker_model.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace velkin;

// Starts each operation through the model a view would use and then judges only the text that
// reached standard error.
class FailureReportTest : public QObject {
    Q_OBJECT

  private slots:
    void namesWhatWasBeingDone_data();
    void namesWhatWasBeingDone();
};

namespace {

// What the program writes to standard error while `run` runs.
QString standardErrorOf(const std::function<void()>& run) {
    // A file can take any amount of text, whereas a pipe could fill up and block, since nothing
    // reads it until `run` has returned.
    QTemporaryFile file;
    if (!file.open()) {
        return QStringLiteral("cannot capture standard error");
    }
    // Text buffered earlier must go to the real standard error, or it would turn up in the
    // capture.
    std::fflush(stderr);
    // Redirecting the descriptor itself catches the output whichever library writes it. The copy
    // is what brings the old target back, so `run` has to return normally.
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    run();
    // Flushed before the descriptor is switched back, so that the last words still land in the
    // file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The redirected descriptor shares its offset with the file, which now stands at the end of
    // the captured text; without the seek there would be nothing to read.
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

// Travels through the data table as an int and is cast back in the switch.
enum class Operation { Volume, Remove, Theme, Add, ChangeSound, SwitchSound, EnableAll };

} // namespace

void FailureReportTest::namesWhatWasBeingDone_data() {
    QTest::addColumn<int>("operation");
    // The words expected between the program's name and "failed": the removal row stands for
    // "velkin-mixer: removing a channel failed: ".
    QTest::addColumn<QString>("doing");

    QTest::newRow("a volume") << int(Operation::Volume) << "changing a channel's volume";
    QTest::newRow("a removal") << int(Operation::Remove) << "removing a channel";
    QTest::newRow("the theme") << int(Operation::Theme) << "changing the board's theme";
    QTest::newRow("a new channel") << int(Operation::Add) << "adding a channel";
    QTest::newRow("a sound") << int(Operation::ChangeSound) << "changing a channel's sound";
    QTest::newRow("switching a sound")
        << int(Operation::SwitchSound) << "switching a sound on or off";
    QTest::newRow("enable all") << int(Operation::EnableAll) << "switching every sound on";
}

void FailureReportTest::namesWhatWasBeingDone() {
    QFETCH(int, operation);
    QFETCH(QString, doing);

    // Rain starts switched off so that enableAll has something to switch on. Channel a is the one
    // whose volume or sound is changed, or which is removed.
    FakePlatform platform(
        {{"ondrel_channels_json", QStringLiteral(R"([{"id":"a","soundId":"wind","volume":0.5},)"
                                                 R"({"id":"b","soundId":"ocean","volume":0.5}])")},
         {"ondrel_disabled_sound_ids_json", QStringLiteral(R"(["rain"])")}});
    OndrelController controller(platform.platform());
    // Runs before the failure rule is set, so a write made during init can't fail the setup.
    waitForTask(controller.init());
    BoardModel board;
    board.setController(&controller);
    PickerModel picker;
    picker.setController(&controller);
    LibraryModel library;
    library.setController(&controller);
    // Every operation ends by saving the board or the switched-off sounds.
    platform.steps.failEvery("store.write", "the disk is full");

    const QString said = standardErrorOf([&] {
        // The fakes answer without an event loop, so the failure is reported before this lambda
        // returns and the capture ends.
        switch (Operation(operation)) {
        case Operation::Volume:
            board.setChannelVolume("a", 0.25);
            break;
        case Operation::Remove:
            board.removeChannel("a");
            break;
        case Operation::Theme:
            board.cycleTheme();
            break;
        case Operation::Add:
            // Without a channel id the pick adds a channel; with "a", as in the next case, it
            // changes that channel's sound.
            picker.pick("fire", QVariant());
            break;
        case Operation::ChangeSound:
            picker.pick("fire", QStringLiteral("a"));
            break;
        case Operation::SwitchSound:
            library.setSoundEnabled("fire", false);
            break;
        case Operation::EnableAll:
            library.enableAll();
            break;
        }
    });
    // startsWith also fails if anything else was printed first. The captured text is shown when a
    // check fails.
    QVERIFY2(said.startsWith("velkin-mixer: " + doing + " failed: "), qPrintable(said));
    QVERIFY2(said.contains("the disk is full"), qPrintable(said));
}

QTEST_GUILESS_MAIN(FailureReportTest)
#include "failure_report_test.moc"
