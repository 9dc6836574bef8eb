// The sleep timer on a fake clock: start, extend, cancel, the fade over its last half
// minute, and the end (the board paused as pause-all pauses it, or the program asked to
// end), among operations in flight and pauses and resumes of the board.
#include "board_fixture.h"
#include "controller/listening_settings.h"
#include "controller/sleep_timer.h"

#include <QSignalSpy>

namespace velkin {
namespace {

using namespace std::chrono_literals;
using testing_support::Board;

// c1 and c3 audible, c2 silent; their players are p1..p3.
StoredValues mixedBoard() {
    // The volumes decide which players sound: c2 at 0.0 has a player but it stays silent, so the
    // tests below expect p1 and p3 to play and p2 never to appear.
    return {{channelsKey, QStringLiteral(R"([{"id":"c1","soundId":"wind","volume":0.5},)"
                                         R"({"id":"c2","soundId":"rain","volume":0.0},)"
                                         R"({"id":"c3","soundId":"fire","volume":0.9}])")}};
}

struct TimedBoard : Board {
    // The Board base is built first, so its controller already exists when the reference to its
    // timer is taken; the stored board is loaded by start() only after that.
    TimedBoard() : Board(mixedBoard()), timer(controller.sleepTimer()) { start(); }

    void advance(std::chrono::milliseconds by) { fake.clock.advance(by); }
    // Filters the log of steps by prefix. The log keeps growing until clearLog(), so an expected
    // list covers each mix call since the board was made or the log last cleared.
    QStringList mixCalls() { return fake.steps.calls(QStringLiteral("mix.")); }
    QStringList playing() {
        QStringList names;
        for (const auto& player : fake.players.created()) {
            if (player->playing()) {
                names.append(player->name());
            }
        }
        return names;
    }
    // The board's saved texts and every player's gain, which the end must leave alone.
    QString boardState() {
        // Missing values get marks of their own, "unsaved" for the text and -1 for a gain never
        // set, so that losing a value also changes the string. Two states compare equal only with
        // the same players in the same order.
        QString state = fake.store().savedText(channelsKey).value_or("unsaved");
        for (const auto& player : fake.players.created()) {
            state += ' ' + QString::number(player->volume().value_or(-1));
        }
        return state;
    }

    SleepTimer& timer;
};

TEST(SleepTimer, FadesOverTheLastHalfMinuteThenPausesTheBoardAndSavesNothingOfIt) {
    TimedBoard board;
    const QString before = board.boardState();
    waitForTask(board.timer.start(15));
    EXPECT_TRUE(board.timer.running());
    EXPECT_EQ(board.timer.remaining(), 15min);
    EXPECT_EQ(board.fake.store().savedInt(sleepTimerMinutesKey), 15);

    // Stops at 14:29.999, one millisecond short of the fade, so the next step of 1 ms pins its
    // start to exactly 14:30. The fade takes 29.5 s of the 30 s left and is down at 14:59.5, half
    // a second before the players are paused.
    board.advance(15min - 30s - 1ms);
    EXPECT_FALSE(board.timer.fading());
    EXPECT_TRUE(board.mixCalls().isEmpty());
    board.advance(1ms);
    EXPECT_TRUE(board.timer.fading());
    EXPECT_EQ(board.mixCalls(), QStringList{"mix.fadeTo(0, 29500 ms)"});
    EXPECT_EQ(board.playing(), QStringList({"p1", "p3"})) << "the mix fades; the players play on";

    board.advance(30s - 1ms);
    EXPECT_FALSE(board.controller.paused());
    board.advance(1ms);
    EXPECT_FALSE(board.timer.running());
    EXPECT_TRUE(board.controller.paused());
    EXPECT_EQ(board.playing(), QStringList());
    EXPECT_EQ(board.notifications, 0) << "the board itself did not change";
    // The chosen length is the one write of the whole run; a write caused by the fade or by the
    // pause at the end would lengthen this list.
    EXPECT_EQ(board.storeWrites(), QStringList{"store.writeInt(ondrel_sleep_timer_minutes, 15)"});
    EXPECT_EQ(board.boardState(), before);
    EXPECT_EQ(board.fake.clock.pendingAlarms(), 0u);
}

struct Resume {
    const char* name;
    // Takes the controller as an argument because each case runs on a board of its own, made after
    // this table. The task comes back unawaited, and the test waits for it.
    std::function<QCoro::Task<>(OndrelController&)> resume;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Resume& resume, std::ostream* out) {
    *out << resume.name;
}

class AfterTheEnd : public testing::TestWithParam<Resume> {};

// Whatever resumes the board brings the mix's level back before any player plays again.
TEST_P(AfterTheEnd, ResumingPlaysAtFullLevelAgain) {
    TimedBoard board;
    waitForTask(board.timer.start(1));
    board.advance(1min);
    ASSERT_TRUE(board.controller.paused());
    // Drops the fade to 0 and the pause from the log, so that the searches below can find only
    // what the resume itself did.
    board.fake.steps.clearLog();

    waitForTask(GetParam().resume(board.controller));
    EXPECT_FALSE(board.controller.paused());
    const QStringList log = board.fake.steps.log();
    const auto level = log.indexOf("mix.fadeTo(1, 50 ms)");
    // indexOf gives -1 for a call that is not there, and -1 would pass the order check below as
    // "earlier", so both positions are asserted first.
    ASSERT_GE(level, 0) << log.join("; ").toStdString();
    const auto firstPlay = log.indexOf(QRegularExpression(R"(p\d\.play\(\))"));
    ASSERT_GE(firstPlay, 0) << log.join("; ").toStdString();
    EXPECT_LT(level, firstPlay);
    EXPECT_EQ(board.fake.mix.fadeLevel(), 1.0);
    EXPECT_EQ(board.fake.mix.masterVolume(), 1.0) << "the master volume was never touched";

    // Once back, a later pause and resume leave the level alone.
    waitForTask(board.controller.pauseAll());
    waitForTask(board.controller.resumeAll());
    // The log has not been cleared since the board was paused by the timer, so the one entry is
    // the first resume's; a second fade from the later resume would show up here.
    EXPECT_EQ(board.mixCalls(), QStringList{"mix.fadeTo(1, 50 ms)"});
}

// Toggling resumes here only because the test has already asserted that the board is paused. The
// slider case raises c2, which was silent, from 0.0 to 0.4.
INSTANTIATE_TEST_SUITE_P(
    Ways, AfterTheEnd,
    testing::Values(
        Resume{"ResumeAll", [](OndrelController& c) { return c.resumeAll(); }},
        Resume{"Toggle", [](OndrelController& c) { return c.togglePause(); }},
        Resume{"RaisingASlider", [](OndrelController& c) { return c.setChannelVolume("c2", 0.4); }},
        Resume{"AddingASound", [](OndrelController& c) { return c.addChannel("rain"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SleepTimer, CancelledBeforeTheFadeLeavesTheMixAlone) {
    TimedBoard board;
    waitForTask(board.timer.start(30));
    board.advance(10min);
    board.timer.cancel();
    EXPECT_FALSE(board.timer.running());
    EXPECT_EQ(board.timer.remaining(), 0ms);
    EXPECT_EQ(board.fake.clock.pendingAlarms(), 0u);
    // Goes well past 29:30 and 30:00, where the fade and the end would have come had the cancel
    // left an alarm behind.
    board.advance(1h);
    EXPECT_TRUE(board.mixCalls().isEmpty());
    EXPECT_FALSE(board.controller.paused());
}

TEST(SleepTimer, CancelledWhileFadingBringsTheLevelBackAndNeverPauses) {
    TimedBoard board;
    waitForTask(board.timer.start(1));
    // The fade of a one minute timer begins at 30 s, so this is 10 s into it. Cancelling there
    // brings the level back over a full second, not the 50 ms used when a paused board resumes.
    board.advance(40s);
    ASSERT_TRUE(board.timer.fading());
    board.timer.cancel();
    EXPECT_FALSE(board.timer.fading());
    EXPECT_EQ(board.mixCalls(), QStringList({"mix.fadeTo(0, 29500 ms)", "mix.fadeTo(1, 1000 ms)"}));
    board.advance(1h);
    EXPECT_FALSE(board.controller.paused());
    waitForTask(board.controller.pauseAll());
    waitForTask(board.controller.resumeAll());
    EXPECT_EQ(board.mixCalls().size(), 2) << "nothing left to bring back";
}

TEST(SleepTimer, TheSameChoicesExtendARunningTimer) {
    TimedBoard board;
    waitForTask(board.timer.start(15));
    board.advance(10min);
    waitForTask(board.timer.start(30));
    // A start on a running timer adds to what is left: 15 - 10 + 30 = 35 minutes. The remembered
    // choice is the 30 that was asked for, not the sum.
    EXPECT_EQ(board.timer.remaining(), 35min);
    EXPECT_EQ(board.timer.lastChoiceMinutes(), 30);
    EXPECT_EQ(board.fake.store().savedInt(sleepTimerMinutesKey), 30);

    // Extended again while fading: the level comes back, and fades anew before the new end.
    board.advance(35min - 10s);
    ASSERT_TRUE(board.timer.fading());
    waitForTask(board.timer.start(1));
    EXPECT_FALSE(board.timer.fading());
    // 10 s were left and one minute is added, which makes 70 s. After 40 s of it exactly 30 s
    // remain, so the second fade begins on that step and the pause comes 30 s later.
    EXPECT_EQ(board.timer.remaining(), 70s);
    board.advance(40s);
    EXPECT_EQ(board.mixCalls(), QStringList({"mix.fadeTo(0, 29500 ms)", "mix.fadeTo(1, 1000 ms)",
                                             "mix.fadeTo(0, 29500 ms)"}));
    EXPECT_FALSE(board.controller.paused());
    board.advance(30s);
    EXPECT_TRUE(board.controller.paused());
}

TEST(SleepTimer, NeverRunsLongerThanTheLongestLength) {
    TimedBoard board;
    waitForTask(board.timer.start(12 * 60));
    // 720 minutes are left and 120 more would make 840, but the sum is held at 720, which is 12
    // hours.
    waitForTask(board.timer.start(120));
    EXPECT_EQ(board.timer.remaining(), 12h);
    board.timer.cancel();
    // Lengths outside the choices are brought into them.
    waitForTask(board.timer.start(0));
    EXPECT_EQ(board.timer.remaining(), 1min);
    // Without the cancel the next start would extend the running minute, and the result would no
    // longer show how a single length is limited.
    board.timer.cancel();
    waitForTask(board.timer.start(100000));
    EXPECT_EQ(board.timer.remaining(), 12h);
}

TEST(SleepTimer, QuitAtTheEndAsksTheProgramToEndInsteadOfPausing) {
    TimedBoard board;
    QSignalSpy quits(&board.timer, &SleepTimer::quitRequested);
    waitForTask(board.timer.setQuitsAtEnd(true));
    EXPECT_EQ(board.fake.store().savedInt(sleepTimerQuitsKey), 1);
    waitForTask(board.timer.start(1));
    board.advance(59s);
    EXPECT_EQ(quits.count(), 0);
    board.advance(1s);
    EXPECT_EQ(quits.count(), 1);
    EXPECT_FALSE(board.controller.paused());
    // Quitting leaves the mix faded out: no call brings the level back, and the board is not
    // paused either.
    EXPECT_EQ(board.mixCalls(), QStringList{"mix.fadeTo(0, 29500 ms)"});
    board.advance(1h);
    EXPECT_EQ(quits.count(), 1);
}

TEST(SleepTimer, APauseDuringTheFadeAndAResumeBeforeTheEndFadeOnOverWhatIsLeft) {
    TimedBoard board;
    waitForTask(board.timer.start(1));
    board.advance(40s);
    waitForTask(board.controller.pauseAll());
    board.advance(5s);
    waitForTask(board.controller.resumeAll());
    // The countdown goes on while the board is paused: resumed at 45 s with 15 s left, the fade is
    // asked for again over 15 s less the same half second, 14500 ms. The pause itself makes no mix
    // call.
    EXPECT_EQ(board.mixCalls(),
              QStringList({"mix.fadeTo(0, 29500 ms)", "mix.fadeTo(0, 14500 ms)"}));
    board.advance(15s);
    EXPECT_TRUE(board.controller.paused());
}

TEST(SleepTimer, EndingOnAPausedBoardBringsTheLevelBackAtTheNextResume) {
    TimedBoard board;
    waitForTask(board.timer.start(1));
    board.advance(45s);
    waitForTask(board.controller.pauseAll());
    board.advance(15s);
    EXPECT_FALSE(board.timer.running());
    EXPECT_TRUE(board.controller.paused());
    EXPECT_EQ(board.pauseNotifications, 1) << "pausing a paused board does nothing";
    board.fake.steps.clearLog();
    waitForTask(board.controller.resumeAll());
    // The whole log is compared, so the level must come back before the first play(), and p2 must
    // not be played, its channel being silent.
    EXPECT_EQ(board.fake.steps.log(),
              QStringList({"mix.fadeTo(1, 50 ms)", "p1.play()", "p3.play()"}));
}

// A volume change whose player request is still on its way when the timer ends pauses its
// player when it arrives, keeps its value and saves the board as it is.
TEST(SleepTimer, EndsWhileAVolumeChangeIsInFlight) {
    TimedBoard board;
    waitForTask(board.timer.start(1));
    // The hold must be in place before the change is started, since it catches the next matching
    // step. The change then stays suspended there while the full minute, fade and end included,
    // goes by.
    auto volume = board.fake.steps.holdNext("p1.setVolume");
    auto change = board.controller.setChannelVolume("c1", 0.7);
    board.advance(1min);
    EXPECT_TRUE(board.controller.paused());
    volume->release();
    waitForTask(std::move(change));
    EXPECT_EQ(board.playing(), QStringList());
    EXPECT_EQ(board.player(1).volume(), 0.7);
    EXPECT_EQ(board.savedBoard().at(0).toObject().value("volume").toDouble(), 0.7);
    EXPECT_EQ(board.notifications, 1) << "the change's own notification, none of the timer";
}

// A sound added before the end, still loading when it comes, is paused with the rest; one
// added after the end resumes the board at full level.
TEST(SleepTimer, EndsWhileASoundIsBeingAdded) {
    TimedBoard board;
    waitForTask(board.timer.start(1));
    // The board has three players, so the added sound gets p4. Its source is held until after the
    // end, which makes the add finish on a board that is already paused.
    auto source = board.fake.steps.holdNext("p4.setSource");
    auto add = board.controller.addChannel("thunder");
    board.advance(1min);
    source->release();
    waitForTask(std::move(add));
    EXPECT_TRUE(board.controller.paused());
    EXPECT_EQ(board.playing(), QStringList());
    EXPECT_EQ(board.controller.channels().size(), 4u);

    board.fake.steps.clearLog();
    waitForTask(board.controller.addChannel("steam"));
    EXPECT_FALSE(board.controller.paused());
    EXPECT_EQ(board.playing(), QStringList({"p1", "p3", "p4", "p5"}));
    // The level comes back ahead of every other logged step of the add, not just ahead of the
    // first play().
    EXPECT_EQ(board.fake.steps.log().first(), "mix.fadeTo(1, 50 ms)");
}

TEST(SleepTimer, AStartNeverHasARunningTimerButRemembersTheLastChoice) {
    // A plain Board is used because these stored values replace the mixed board: only the last
    // length and the quit choice are saved, and neither may start a countdown.
    Board board({{sleepTimerMinutesKey, std::int64_t(45)}, {sleepTimerQuitsKey, std::int64_t(1)}});
    board.start();
    const SleepTimer& timer = board.controller.sleepTimer();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.lastChoiceMinutes(), 45);
    EXPECT_TRUE(timer.quitsAtEnd());
    EXPECT_EQ(board.fake.clock.pendingAlarms(), 0u);
}

TEST(SleepTimer, NoAlarmRingsAfterTheControllerIsDisposed) {
    TimedBoard board;
    waitForTask(board.timer.start(1));
    // Two alarms wait after a start, one for the fade and one for the end, and disposing the
    // controller must take back both.
    EXPECT_EQ(board.fake.clock.pendingAlarms(), 2u);
    board.controller.dispose();
    EXPECT_EQ(board.fake.clock.pendingAlarms(), 0u);
    board.advance(1h);
    EXPECT_TRUE(board.mixCalls().isEmpty());
}

TEST(SleepTimer, AnnouncesItsStartTheFadeAndTheEnd) {
    TimedBoard board;
    QSignalSpy changes(&board.timer, &SleepTimer::changed);
    waitForTask(board.timer.start(2));
    EXPECT_EQ(changes.count(), 1);
    changes.clear();
    board.advance(61s);
    // The time left is worked out when asked for, without a signal for each second or minute: the
    // single change counted below spans both steps, up to the fade at 90 s.
    EXPECT_EQ(board.timer.remaining(), 59s);
    board.advance(29s);
    EXPECT_EQ(changes.count(), 1) << "the fade began";
    board.advance(30s);
    EXPECT_EQ(changes.count(), 2) << "the end";
}

} // namespace
} // namespace velkin
