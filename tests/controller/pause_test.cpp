/*
 * Checks how pausing the whole board affects its players, its notifications and the store. A board
 * of three channels is started from stored JSON, operations run on its controller, and the outcome
 * is read from the fake players, the step log and the notification counters. The table-driven
 * suites either compare a paused board with an unpaused twin or hold one step at a gate while
 * another request goes ahead. Order counts in the held tests: set the gate, start the operation,
 * check that it arrived, act meanwhile, release, then wait for the pending task.
 */
#include "board_fixture.h"

#include <functional>

namespace velkin {
namespace {

using testing_support::Board;
using Operation = std::function<QCoro::Task<>(OndrelController&)>;

// c1 and c3 audible, c2 silent; their players are p1..p3.
StoredValues mixedBoard() {
    // The adjacent raw literals join into one JSON array. With 0.5, 0.0 and 0.9, a started board
    // plays p1 and p3, which the expected lists below rely on.
    return {{channelsKey, QStringLiteral(R"([{"id":"c1","soundId":"wind","volume":0.5},)"
                                         R"({"id":"c2","soundId":"rain","volume":0.0},)"
                                         R"({"id":"c3","soundId":"fire","volume":0.9}])")}};
}

// Names come out in the order the players were created, so callers can compare with a fixed list
// such as p1, p3.
QStringList playing(const Board& board) {
    QStringList names;
    for (const auto& player : board.fake.players.created()) {
        if (player->playing()) {
            names.append(player->name());
        }
    }
    return names;
}

// What the store holds, with the channel ids left out (an added channel's id is random).
QString savedWithoutIds(Board& board) {
    QJsonArray channels = board.savedBoard();
    // Iterating a mutable QJsonArray yields reference proxies, not plain values; auto&& binds to
    // them, and assigning through the proxy changes the array itself.
    for (auto&& element : channels) {
        // toObject() gives a separate object, so removing the id has no effect on the array until
        // the object is assigned back.
        QJsonObject channel = element.toObject();
        channel.remove("id");
        element = channel;
    }
    // A key that was never written shows up as -99 or "none", which keeps it apart from a stored
    // theme 0 or a stored empty list when two boards are compared.
    const auto& store = board.fake.store();
    return QStringLiteral("%1 %2 %3")
        .arg(store.savedInt(themeIndexKey).value_or(-99))
        .arg(QString::fromUtf8(QJsonDocument(channels).toJson(QJsonDocument::Compact)),
             store.savedText(disabledSoundIdsKey).value_or("none"));
}

TEST(PauseAll, SilencesEveryPlayerAndResumePlaysTheAudibleOnesWithoutTouchingTheBoard) {
    Board board(mixedBoard());
    board.start();
    waitForTask(board.controller.pauseAll());
    EXPECT_TRUE(board.controller.paused());
    EXPECT_EQ(board.pauseNotifications, 1);
    // The silent p2 is asked to pause as well: pausing goes by player, not by volume. The exact
    // list also relies on start() leaving an empty log.
    EXPECT_EQ(board.fake.steps.log(), QStringList({"p1.pause()", "p2.pause()", "p3.pause()"}));
    EXPECT_EQ(playing(board), QStringList());

    waitForTask(board.controller.pauseAll());
    EXPECT_EQ(board.fake.steps.log().size(), 3) << "a second pause asks nothing of the players";
    EXPECT_EQ(board.pauseNotifications, 1);

    // From here the log holds only what resuming asks for, so the sizes below count from zero.
    board.fake.steps.clearLog();
    waitForTask(board.controller.resumeAll());
    EXPECT_FALSE(board.controller.paused());
    EXPECT_EQ(board.pauseNotifications, 2);
    // p2 gets no play request because its channel's volume is 0.0.
    EXPECT_EQ(board.fake.steps.log(), QStringList({"p1.play()", "p3.play()"}));
    EXPECT_EQ(playing(board), QStringList({"p1", "p3"}));
    waitForTask(board.controller.resumeAll());
    EXPECT_EQ(board.fake.steps.log().size(), 2);
    EXPECT_EQ(board.pauseNotifications, 2);

    // The mix comes back at its own levels, and nothing of the board was announced or saved.
    EXPECT_EQ(board.player(1).volume(), 0.5);
    // Pausing must stop players rather than turn them down; a pause made through the volume would
    // lose the 0.5 and 0.9 checked here.
    EXPECT_EQ(board.player(3).volume(), 0.9);
    EXPECT_EQ(board.channel(0).volume, 0.5);
    EXPECT_EQ(board.notifications, 0);
    EXPECT_TRUE(board.storeWrites().isEmpty());
}

TEST(PauseAll, ToggleAlternatesAndEveryChangeIsAnnounced) {
    Board board(mixedBoard());
    board.start();
    // Starting from an unpaused board, the three toggles pause, resume and pause again, hence
    // three notifications in the end.
    for (bool expected : {true, false, true}) {
        waitForTask(board.controller.togglePause());
        EXPECT_EQ(board.controller.paused(), expected);
        // With two audible channels, no player runs exactly when the board is paused.
        EXPECT_EQ(playing(board).isEmpty(), expected);
    }
    EXPECT_EQ(board.pauseNotifications, 3);
}

TEST(PauseAll, OneFailingPlayerLeavesTheOthersPausedAndPassesItsFailureOn) {
    Board board(mixedBoard());
    board.start();
    // Only the next p1.pause fails. p1 is the first one asked, so a pause that stopped at the
    // first error would leave p3 playing too.
    board.fake.steps.failNext("p1.pause", "device gone");
    EXPECT_THROW(waitForTask(board.controller.pauseAll()), PlatformError);
    // The board counts as paused even though p1 refused and the error reached the caller.
    EXPECT_TRUE(board.controller.paused());
    EXPECT_EQ(playing(board), QStringList({"p1"}));
}

TEST(AudibleChannels, AreThoseAboveTheThresholdThatHaveAPlayer) {
    // c2 sits exactly on the threshold of 0.001 and must be left out, while 0.01 is above it and
    // counts.
    Board board({{channelsKey, R"([{"id":"c1","soundId":"wind","volume":0.5},)"
                               R"({"id":"c2","soundId":"rain","volume":0.001},)"
                               R"({"id":"c3","soundId":"fire","volume":0.01}])"}});
    board.start();
    // Three players exist already, so the added channel gets p4. Its source fails to load, and the
    // ids below must not include that channel.
    board.fake.steps.failNext("p4.setSource");
    EXPECT_THROW(waitForTask(board.controller.addChannel("ocean")), PlatformError);
    QStringList ids;
    for (const auto& channel : board.controller.audibleChannels()) {
        ids.append(channel->id);
    }
    EXPECT_EQ(ids, QStringList({"c1", "c3"}));
}

// An operation asked while the board is paused: those that would start a player resume the
// whole board first; every operation otherwise does, announces and saves what it always does.
struct WhilePausedCase {
    // Becomes part of the test name, so GoogleTest needs it to be unique in the table and made of
    // letters and digits.
    const char* name;
    Operation operation;
    // True if the operation has to end the pause; false if the board must stay paused and silent.
    bool resumes;
};

class WhilePaused : public testing::TestWithParam<WhilePausedCase> {};

TEST_P(WhilePaused, OnlyAnOperationThatWouldStartAPlayerEndsThePause) {
    const WhilePausedCase& c = GetParam();
    // The same operation on a board that was never paused supplies the expected notifications,
    // writes and saved content, so the table need not spell them out for each case.
    Board reference(mixedBoard());
    reference.start();
    waitForTask(c.operation(reference.controller));

    Board board(mixedBoard());
    board.start();
    waitForTask(board.controller.pauseAll());
    // Drops the notification caused by pauseAll() itself; what is counted afterwards comes from
    // the operation alone.
    board.pauseNotifications = 0;
    waitForTask(c.operation(board.controller));

    EXPECT_EQ(board.controller.paused(), !c.resumes);
    EXPECT_EQ(board.pauseNotifications, c.resumes ? 1 : 0);
    // After a resume the whole mix must play, not just the touched channel: raising c2 to 0.4
    // gives p1, p2 and p3 on both boards.
    EXPECT_EQ(playing(board), c.resumes ? playing(reference) : QStringList());
    EXPECT_EQ(board.notifications, reference.notifications);
    EXPECT_EQ(board.storeWrites().size(), reference.storeWrites().size());
    // The two boards add channels with different random ids, so a direct comparison of the stored
    // text would fail for AddAChannel.
    EXPECT_EQ(savedWithoutIds(board), savedWithoutIds(reference));
}

// What decides is whether the operation leads to a play request. Lowering c1 from 0.5 to 0.2 keeps
// it above 0.001 and resumes the board, but lowering it to exactly 0.001 makes it silent and does
// not. Likewise a new sound resumes the board on the audible c1 but not on the silent c2, and
// choosing the sound c1 already has starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, WhilePaused,
    testing::Values(
        WhilePausedCase{"RaiseASilentChannel",
                        [](auto& c) { return c.setChannelVolume("c2", 0.4); }, true},
        WhilePausedCase{"LowerAnAudibleChannelThatStaysAudible",
                        [](auto& c) { return c.setChannelVolume("c1", 0.2); }, true},
        WhilePausedCase{"LowerToTheThreshold",
                        [](auto& c) { return c.setChannelVolume("c1", 0.001); }, false},
        WhilePausedCase{"LowerBelowSilence", [](auto& c) { return c.setChannelVolume("c3", -1.0); },
                        false},
        WhilePausedCase{"AddAChannel", [](auto& c) { return c.addChannel("ocean"); }, true},
        WhilePausedCase{"ChangeAnAudibleChannelsSound",
                        [](auto& c) { return c.changeChannelSound("c1", "ocean"); }, true},
        WhilePausedCase{"ChangeASilentChannelsSound",
                        [](auto& c) { return c.changeChannelSound("c2", "ocean"); }, false},
        WhilePausedCase{"ChangeToTheSameSound",
                        [](auto& c) { return c.changeChannelSound("c1", "wind"); }, false},
        WhilePausedCase{"RemoveAnAudibleChannel", [](auto& c) { return c.removeChannel("c3"); },
                        false},
        WhilePausedCase{"CycleTheTheme", [](auto& c) { return c.cycleTheme(); }, false},
        WhilePausedCase{"SwitchASoundOff", [](auto& c) { return c.setSoundEnabled("wind", false); },
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

// An operation asked before the pause and still waiting at one of its steps keeps to the
// pause when it goes on: its player ends up silent, the board stays paused, and the
// operation announces and saves as always.
struct AskedBeforeCase {
    const char* name;
    // The step must be one the operation really reaches, or the gate never reports an arrival and
    // the test stops there.
    const char* heldStep;
    Operation operation;
    // Number of the affected player, counted from 1 in order of creation.
    int player;
};

class AskedBeforeThePause : public testing::TestWithParam<AskedBeforeCase> {};

TEST_P(AskedBeforeThePause, KeepsToThePauseAndPlaysAgainOnResume) {
    const AskedBeforeCase& c = GetParam();
    Board board(mixedBoard());
    board.start();
    // The gate has to be in place before the operation starts, since the operation may pass the
    // step during the call itself.
    const auto gate = board.fake.steps.holdNext(c.heldStep);
    // A QCoro task starts running when it is called, not when it is awaited, so the operation is
    // already waiting at the held step on the next line.
    auto operation = c.operation(board.controller);
    ASSERT_TRUE(gate->arrived());

    // The pause runs to its end while the operation is still held; only then may the operation go
    // on.
    waitForTask(board.controller.pauseAll());
    gate->release();
    // QCoro tasks cannot be copied, so the pending one is moved into the wait.
    waitForTask(std::move(operation));
    EXPECT_TRUE(board.controller.paused());
    EXPECT_FALSE(board.player(c.player).playing())
        << board.fake.steps.log().join("; ").toStdString();
    // Pause notifications have a counter of their own, so this one is the operation's.
    EXPECT_EQ(board.notifications, 1);
    EXPECT_EQ(board.fake.steps.calls("store.writeText").size(), 1);

    // The player was kept: resuming reaches it.
    waitForTask(board.controller.resumeAll());
    EXPECT_TRUE(board.player(c.player).playing());
}

// Raising c2 from 0.0 to 0.6 needs both a volume step and a play request, so it can be held at
// either. An added channel is served by p4, as p1 to p3 belong to the stored channels.
INSTANTIATE_TEST_SUITE_P(
    Table, AskedBeforeThePause,
    testing::Values(AskedBeforeCase{"VolumeAtItsVolumeStep", "p2.setVolume",
                                    [](auto& c) { return c.setChannelVolume("c2", 0.6); }, 2},
                    AskedBeforeCase{"VolumeAtItsPlayRequest", "p2.play",
                                    [](auto& c) { return c.setChannelVolume("c2", 0.6); }, 2},
                    AskedBeforeCase{"AddedChannelWhileLoading", "p4.setSource",
                                    [](auto& c) { return c.addChannel("ocean"); }, 4},
                    AskedBeforeCase{"AddedChannelAtItsPlayRequest", "p4.play",
                                    [](auto& c) { return c.addChannel("ocean"); }, 4},
                    AskedBeforeCase{"SoundChangeWhileLoading", "p1.setSource",
                                    [](auto& c) { return c.changeChannelSound("c1", "ocean"); },
                                    1}),
    [](const auto& info) { return std::string(info.param.name); });

// A pause or resume whose request to one player is held while the other one overtakes it:
// the player ends up as the later one asks.
struct OvertakenCase {
    const char* name;
    // Serves as the expected end state as well: two toggles bring the board back to where it
    // began.
    bool startPaused;
    const char* heldStep;
};

class Overtaken : public testing::TestWithParam<OvertakenCase> {};

TEST_P(Overtaken, ThePlayerEndsUpAsTheLaterRequestAsks) {
    const OvertakenCase& c = GetParam();
    Board board(mixedBoard());
    board.start();
    if (c.startPaused) {
        waitForTask(board.controller.pauseAll());
    }
    const auto gate = board.fake.steps.holdNext(c.heldStep);
    // Kept pending on purpose: its request to p1 is held while the second toggle runs.
    auto first = board.controller.togglePause();
    ASSERT_TRUE(gate->arrived());
    // The other players did not wait for the held one.
    EXPECT_EQ(board.player(3).playing(), c.startPaused);

    waitForTask(board.controller.togglePause());
    gate->release();
    waitForTask(std::move(first));
    EXPECT_EQ(board.controller.paused(), c.startPaused);
    // p1 is the one at risk, because its older request finishes after the newer one was made.
    EXPECT_EQ(playing(board), c.startPaused ? QStringList() : QStringList({"p1", "p3"}));
}

// The held step must match the first toggle: a playing board pauses first, a paused one plays
// first.
INSTANTIATE_TEST_SUITE_P(Table, Overtaken,
                         testing::Values(OvertakenCase{"PauseByAResume", false, "p1.pause"},
                                         OvertakenCase{"ResumeByAPause", true, "p1.play"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PauseInterleaving, AVolumeRaisedWhileThePauseIsOnItsWayResumesTheBoard) {
    Board board(mixedBoard());
    board.start();
    const auto gate = board.fake.steps.holdNext("p1.pause");
    auto pause = board.controller.pauseAll();
    EXPECT_TRUE(board.controller.paused()) << "paused from the moment it is asked";

    // Raising c2 would start a player, so it ends the pause although the pause has not finished
    // with p1.
    waitForTask(board.controller.setChannelVolume("c2", 0.3));
    gate->release();
    waitForTask(std::move(pause));
    EXPECT_FALSE(board.controller.paused());
    // p1 must play despite its late pause request, and p2 joins in because c2 is now at 0.3.
    EXPECT_EQ(playing(board), QStringList({"p1", "p2", "p3"}));
}

// A sound changed on an audible channel while the board is paused: the old sound must not
// come back for the time the new one takes to load, and a pause the user makes while it loads
// holds.
struct LoadingCase {
    const char* name;
    // Toggles made while the new sound is held; with 2 the board is resumed and then paused again.
    int togglesWhileLoading;
    bool endsPaused;
};

class SoundChangedWhilePaused : public testing::TestWithParam<LoadingCase> {};

TEST_P(SoundChangedWhilePaused, ResumesTheBoardOnceTheNewSoundIsLoaded) {
    const LoadingCase& c = GetParam();
    Board board(mixedBoard());
    board.start();
    waitForTask(board.controller.pauseAll());
    const auto gate = board.fake.steps.holdNext("p1.setSource");
    auto change = board.controller.changeChannelSound("c1", "ocean");
    ASSERT_TRUE(gate->arrived());
    // Asking for the change does not lift the pause yet; p1 would otherwise play its old sound
    // until the new one is ready.
    EXPECT_TRUE(board.controller.paused());
    EXPECT_EQ(playing(board), QStringList());

    // These toggles complete although p1 is still loading, so a held load must not block pausing
    // or resuming.
    for (int i = 0; i < c.togglesWhileLoading; ++i) {
        waitForTask(board.controller.togglePause());
    }
    gate->release();
    waitForTask(std::move(change));
    // Without toggles the finished load resumes the board. With two, the latest request is a pause
    // made after the change, and it wins.
    EXPECT_EQ(board.controller.paused(), c.endsPaused);
    EXPECT_EQ(playing(board), c.endsPaused ? QStringList() : QStringList({"p1", "p3"}));
}

INSTANTIATE_TEST_SUITE_P(Table, SoundChangedWhilePaused,
                         testing::Values(LoadingCase{"Alone", 0, false},
                                         LoadingCase{"ResumedThenPausedMeanwhile", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkin
