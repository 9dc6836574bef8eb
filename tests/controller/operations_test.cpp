/*
 * Runs the operations on single channels, the theme, the switched-off sounds and disposal against
 * a fake store and fake players. The tests start a board, run an operation to its end and compare
 * the channel records, the ordered step log, the notification count and the stored values. The log
 * and the count are empty after starting. Players are numbered from 1 in order of creation while
 * channels are indexed from 0, so channel(7) belongs to player 8. A volume change shows the usual
 * order: record, player, notification, save; a failing step leaves the earlier ones in force.
 */
#include "board_fixture.h"

#include <cmath>
#include <limits>

namespace velkin {
namespace {

using testing_support::Board;
using testing_support::savedBoard;

// A channel without a text id gives an empty entry instead of being skipped, so the list is as
// long as the saved board.
QStringList savedIds(const QJsonArray& board) {
    QStringList ids;
    for (const QJsonValue& channel : board) {
        ids.append(channel.toObject().value("id").toString());
    }
    return ids;
}

TEST(AddChannel, AppendsAPlayingChannelAndSavesTheBoard) {
    Board board;
    board.start();
    waitForTask(board.controller.addChannel("rain"));
    // With nothing stored the board starts with seven default channels, so the new one is the
    // eighth, at index 7.
    ASSERT_EQ(board.controller.channels().size(), 8u);
    const Channel& added = board.channel(7);
    EXPECT_EQ(added.soundId, "rain");
    EXPECT_EQ(added.volume, 0.35);
    // 32 hex digits and four hyphens, without braces.
    EXPECT_EQ(added.id.size(), 36);
    // The sound plays before the store is touched. Source and volume are set before play, so
    // nothing is heard at a wrong level. The theme index is written along with the board although
    // it did not change.
    EXPECT_EQ(board.fake.steps.log(),
              QStringList({"p8.create()", "p8.setLoopModeOne()",
                           "p8.setSource(assets/audio/rain.ogg)", "p8.setVolume(0.35)", "p8.play()",
                           "store.obtain()", "store.writeInt(ondrel_theme_index, 0)",
                           "store.writeText(ondrel_channels_json, " +
                               encodeChannelList(board.controller.channels()) + ")"}));
    EXPECT_EQ(board.notifications, 1);
    EXPECT_EQ(board.savedBoard().size(), 8);
    EXPECT_EQ(savedIds(board.savedBoard()).last(), added.id);
}

TEST(AddChannel, AcceptsUnknownAndSwitchedOffSounds) {
    // Switching a sound off does not stop it from being added by id; addChannel does not consult
    // the list.
    Board board({{disabledSoundIdsKey, R"(["fire"])"}});
    board.start();
    waitForTask(board.controller.addChannel("fire"));
    waitForTask(board.controller.addChannel("harp"));
    EXPECT_EQ(board.channel(7).soundId, "fire");
    EXPECT_EQ(board.channel(8).soundId, "harp");
    // Harp is not in the catalog, so its player gets the wind file while the record keeps the id
    // "harp".
    EXPECT_EQ(board.player(9).source(), "assets/audio/wind.wav");
    EXPECT_TRUE(board.player(9).playing());
}

TEST(AddChannel, AFailedSetUpLeavesTheChannelWithoutPlayerUnannouncedAndUnsaved) {
    Board board;
    board.start();
    // The record is already on the board when its player fails, and it stays there. Unlike a mix
    // load with a failing player, adding neither announces nor saves the channel.
    board.fake.steps.failNext("p8.setSource");
    EXPECT_THROW(waitForTask(board.controller.addChannel("rain")), PlatformError);
    ASSERT_EQ(board.controller.channels().size(), 8u);
    EXPECT_EQ(board.notifications, 0);
    EXPECT_TRUE(board.storeWrites().isEmpty());

    // Without a player the operations change the record only.
    board.fake.steps.clearLog();
    waitForTask(board.controller.setChannelVolume(board.id(7), 0.8));
    waitForTask(board.controller.changeChannelSound(board.id(7), "ocean"));
    EXPECT_EQ(board.channel(7).volume, 0.8);
    EXPECT_EQ(board.channel(7).soundId, "ocean");
    // Neither a player nor the store is reached, so these changes stay in memory and are not
    // announced.
    EXPECT_TRUE(board.fake.steps.log().isEmpty())
        << board.fake.steps.log().join("; ").toStdString();
    EXPECT_EQ(board.notifications, 0);
}

struct RemoveCase {
    const char* name;
    // Size of the stored board, whose ids run c1, c2 and so on.
    int channels;
    const char* removed;
    // When true, the removed id must be c2, because the test expects player 2 to be disposed.
    bool removes;
};

class RemoveChannel : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveChannel, RemovesOnlyAnExistingChannelAndNeverTheLast) {
    const RemoveCase& c = GetParam();
    Board board(savedBoard(c.channels));
    board.start();
    // A removal that is refused completes normally, so the test tells it apart only by the
    // unchanged board, the empty log and the missing notification.
    waitForTask(board.controller.removeChannel(c.removed));
    const std::size_t left = board.controller.channels().size();
    if (!c.removes) {
        EXPECT_EQ(left, std::size_t(c.channels));
        EXPECT_TRUE(board.fake.steps.log().isEmpty());
        EXPECT_EQ(board.notifications, 0);
        return;
    }
    ASSERT_EQ(left, std::size_t(c.channels - 1));
    // Disposal comes before any store step, so the sound stops without waiting for the save.
    EXPECT_EQ(board.fake.steps.log().first(), "p2.dispose()");
    EXPECT_TRUE(board.player(2).disposed());
    EXPECT_EQ(board.notifications, 1);
    EXPECT_EQ(savedIds(board.savedBoard()).size(), c.channels - 1);
    EXPECT_FALSE(savedIds(board.savedBoard()).contains(c.removed));
}

// LastChannel names a channel that exists and is still refused, since a removal may not empty the
// board. UnknownId has three channels, so only the id can be the reason. EmptyBoard shows that a
// board stored without channels stays empty and can still be asked.
INSTANTIATE_TEST_SUITE_P(Table, RemoveChannel,
                         testing::Values(RemoveCase{"EmptyBoard", 0, "c1", false},
                                         RemoveCase{"LastChannel", 1, "c1", false},
                                         RemoveCase{"UnknownId", 3, "c9", false},
                                         RemoveCase{"OfTwo", 2, "c2", true},
                                         RemoveCase{"Middle", 3, "c2", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveChannel, TakesTheFirstOfChannelsSharingAnId) {
    // Players are kept by channel id, so two channels named A can have only one player between
    // them.
    Board board({{channelsKey, R"([{"id":"A","soundId":"wind","volume":0.5},)"
                               R"({"id":"A","soundId":"rain","volume":0.5},)"
                               R"({"id":"B","soundId":"fire","volume":0.5}])"}});
    board.start();
    // The second player took the id; the first was released rather than left playing.
    EXPECT_TRUE(board.player(1).disposed());
    // The search goes in board order and stops at the first match: wind goes, rain and fire stay.
    waitForTask(board.controller.removeChannel("A"));
    ASSERT_EQ(board.controller.channels().size(), 2u);
    EXPECT_EQ(board.channel(0).soundId, "rain");
}

TEST(ChangeChannelSound, LoadsTheNewSoundKeepingVolumeAndPlayState) {
    // Volume 0.0 makes the channel silent, so the new sound has to be loaded without starting to
    // play.
    Board board(savedBoard(2, "rain", 0.0));
    board.start();
    waitForTask(board.controller.changeChannelSound("c2", "fire_snap"));
    EXPECT_EQ(board.channel(1).soundId, "fire_snap");
    // There is no create or loop mode step: the same player gets a new source. Volume and play
    // state are then applied again, which at volume 0 means pause. The prefix "p" selects player
    // steps, since store steps begin with "store".
    EXPECT_EQ(board.fake.steps.calls("p"), QStringList({"p2.setSource(assets/audio/fire_snap.wav)",
                                                        "p2.setVolume(0)", "p2.pause()"}));
    EXPECT_EQ(board.notifications, 1);
    EXPECT_EQ(board.savedBoard().at(1).toObject().value("soundId").toString(), "fire_snap");
}

// The stored channels already play rain. The shortcut avoids reloading the source, which would
// restart the sound, and skips the save as well.
TEST(ChangeChannelSound, ToTheSameSoundDoesNothing) {
    Board board(savedBoard(2));
    board.start();
    waitForTask(board.controller.changeChannelSound("c1", "rain"));
    EXPECT_TRUE(board.fake.steps.log().isEmpty());
    EXPECT_EQ(board.notifications, 0);
}

TEST(ChangeChannelSound, ToAnUnknownSoundKeepsItsIdAndPlaysTheFirstSound) {
    Board board(savedBoard(1, "rain", 0.6));
    board.start();
    // The id is stored as given, so a sound missing from the catalog is not rewritten to the one
    // played in its place.
    waitForTask(board.controller.changeChannelSound("c1", "harp"));
    EXPECT_EQ(board.channel(0).soundId, "harp");
    EXPECT_EQ(board.player(1).source(), "assets/audio/wind.wav");
    EXPECT_TRUE(board.player(1).playing());
}

struct VolumeCase {
    const char* name;
    double given;
    double stored;
    // The call expected right after setVolume: play or pause, depending on the stored volume.
    const char* playerCall;
};

class SetChannelVolume : public testing::TestWithParam<VolumeCase> {};

TEST_P(SetChannelVolume, StoresTheClampedValueAndPlaysAboveTheThreshold) {
    const VolumeCase& c = GetParam();
    Board board(savedBoard(2, "rain", 0.5));
    board.start();
    waitForTask(board.controller.setChannelVolume("c2", c.given));
    EXPECT_EQ(board.channel(1).volume, c.stored);
    // -0.0 compares equal to 0.0, so the check above cannot tell them apart. A negative zero would
    // be visible in the saved text.
    EXPECT_FALSE(std::signbit(board.channel(1).volume));
    EXPECT_EQ(board.fake.steps.calls("p"),
              QStringList({"p2.setVolume(" + stepNumber(c.stored) + ")", c.playerCall}));
    EXPECT_EQ(board.notifications, 1);
    EXPECT_EQ(board.savedBoard().at(1).toObject().value("volume").toDouble(), c.stored);
    // Checks the number's spelling, which parsing would hide. The closing brace makes it match the
    // whole number, and since no row stores 0.5, the other channel's volume cannot match by
    // accident.
    EXPECT_TRUE(board.fake.store()
                    .savedText(channelsKey)
                    ->contains("\"volume\":" + jsonNumberText(c.stored) + "}"));
}

// Playing needs a volume strictly above the threshold: 0.001 pauses and 0.01 plays. Values at or
// below it are still stored as given, such as 5e-7, not rounded to zero. NaN needs its own
// handling because its comparisons are false, so an ordinary clamp would let it through; it
// becomes 0.0. Infinity clamps to 1.0.
INSTANTIATE_TEST_SUITE_P(
    Table, SetChannelVolume,
    testing::Values(VolumeCase{"Inside", 0.42, 0.42, "p2.play()"},
                    VolumeCase{"Full", 1.0, 1.0, "p2.play()"},
                    VolumeCase{"AboveFull", 1.5, 1.0, "p2.play()"},
                    VolumeCase{"Negative", -0.2, 0.0, "p2.pause()"},
                    VolumeCase{"NegativeZero", -0.0, 0.0, "p2.pause()"},
                    VolumeCase{"AtThreshold", 0.001, 0.001, "p2.pause()"},
                    VolumeCase{"JustAbove", 0.01, 0.01, "p2.play()"},
                    VolumeCase{"Tiny", 5e-7, 5e-7, "p2.pause()"},
                    VolumeCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 0.0, "p2.pause()"},
                    VolumeCase{"Infinity", std::numeric_limits<double>::infinity(), 1.0,
                               "p2.play()"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LookupFailure, ChangingAnUnknownChannelFailsAndChangesNothing) {
    Board board(savedBoard(2));
    board.start();
    // Changing an unknown channel fails, while removing one is silently ignored.
    EXPECT_THROW(waitForTask(board.controller.setChannelVolume("nope", 0.2)), std::out_of_range);
    EXPECT_THROW(waitForTask(board.controller.changeChannelSound("nope", "fire")),
                 std::out_of_range);
    EXPECT_EQ(board.channel(0).volume, 0.5);
    EXPECT_EQ(board.channel(1).volume, 0.5);
    EXPECT_TRUE(board.fake.steps.log().isEmpty());
    EXPECT_EQ(board.notifications, 0);
}

struct ThemeCase {
    qint64 from;
    qint64 to;
};

class CycleTheme : public testing::TestWithParam<ThemeCase> {};

TEST_P(CycleTheme, AdvancesIntoZeroToThreeAndSavesWithTheBoard) {
    StoredValues saved = savedBoard(1);
    // The index goes in as stored, even far out of range, so the step itself has to bring it back
    // into 0 to 3.
    saved[themeIndexKey] = GetParam().from;
    Board board(saved);
    board.start();
    waitForTask(board.controller.cycleTheme());
    EXPECT_EQ(board.controller.themeIndex(), GetParam().to);
    EXPECT_EQ(board.notifications, 1);
    // Theme and board are saved together, the theme first, even though the channels did not
    // change.
    EXPECT_EQ(
        board.storeWrites(),
        QStringList({QStringLiteral("store.writeInt(ondrel_theme_index, %1)").arg(GetParam().to),
                     "store.writeText(ondrel_channels_json, " +
                         encodeChannelList(board.controller.channels()) + ")"}));
}

// The result is the index plus one, modulo 4, and never negative: 9 gives 10 and so 2; -6 gives
// -5, whose C++ remainder is -1, and so 3. The largest value has remainder 3 and gives 0, but
// adding one before reducing it would overflow. The smallest is a multiple of 4 and gives 1.
INSTANTIATE_TEST_SUITE_P(Table, CycleTheme,
                         testing::Values(ThemeCase{0, 1}, ThemeCase{2, 3}, ThemeCase{3, 0},
                                         ThemeCase{9, 2}, ThemeCase{-1, 0}, ThemeCase{-6, 3},
                                         ThemeCase{std::numeric_limits<qint64>::max(), 0},
                                         ThemeCase{std::numeric_limits<qint64>::min(), 1}));

TEST(CycleTheme, FourCallsComeBackToTheStart) {
    for (qint64 start = 0; start < 4; ++start) {
        Board board({{themeIndexKey, start}});
        board.start();
        for (int i = 0; i < 4; ++i) {
            waitForTask(board.controller.cycleTheme());
        }
        EXPECT_EQ(board.controller.themeIndex(), start);
        // Two writes for each of the four calls: theme and board.
        EXPECT_EQ(board.storeWrites().size(), 8);
    }
}

TEST(SetSoundEnabled, SavesTheSortedListAfterEachChange) {
    Board board;
    board.start();
    // Each row is a sound, its new state and the list expected in the store afterwards. Birds is
    // switched off after fire but sorts before it. The second birds row and the rain row change
    // nothing in the list.
    const std::vector<std::tuple<const char*, bool, const char*>> steps{
        {"fire", false, R"(["fire"])"},          {"birds", false, R"(["birds","fire"])"},
        {"birds", false, R"(["birds","fire"])"}, {"fire", true, R"(["birds"])"},
        {"rain", true, R"(["birds"])"},          {"birds", true, "[]"}};
    int expectedNotifications = 0;
    for (const auto& [soundId, enabled, saved] : steps) {
        waitForTask(board.controller.setSoundEnabled(soundId, enabled));
        // The expected count rises on every row, so a call that leaves the list as it was is
        // announced too.
        EXPECT_EQ(board.notifications, ++expectedNotifications) << soundId;
        EXPECT_EQ(board.fake.store().savedText(disabledSoundIdsKey), QString(saved)) << soundId;
        EXPECT_EQ(board.controller.isSoundEnabled(soundId), enabled);
    }
    // This setting is saved on its own: no channels, no theme, and no player is touched, so
    // switching a sound off does not silence channels using it.
    EXPECT_TRUE(board.fake.steps.calls("store.writeText(ondrel_channels").isEmpty());
    EXPECT_TRUE(board.fake.steps.calls("store.writeInt").isEmpty());
    EXPECT_TRUE(board.fake.steps.calls("p").isEmpty());
}

TEST(SetSoundEnabled, AnnouncesBeforeSavingAndKeepsUnknownIds) {
    Board board({{disabledSoundIdsKey, R"(["zz_unknown"])"}});
    board.start();
    // Holds the save at its first step, so a notification seen now cannot have waited for the
    // store.
    auto obtain = board.fake.steps.holdNext("store.obtain");
    auto task = board.controller.setSoundEnabled("rain", false);
    EXPECT_EQ(board.notifications, 1);
    EXPECT_TRUE(board.storeWrites().isEmpty());
    obtain->release();
    waitForTask(std::move(task));
    // The id the catalog does not know survives the rewrite and is sorted in with the new one.
    EXPECT_EQ(board.fake.store().savedText(disabledSoundIdsKey), R"(["rain","zz_unknown"])");
    EXPECT_FALSE(board.controller.isSoundEnabled("zz_unknown"));
    // The list names only what is switched off, so an id that is not in it counts as enabled,
    // known or not.
    EXPECT_TRUE(board.controller.isSoundEnabled("anything else"));
}

TEST(Dispose, RequestsEveryDisposalWithoutWaitingAndDropsListeners) {
    Board board(savedBoard(3));
    board.start();
    // No player step can finish from here on. If dispose() waited for one disposal before asking
    // for the next, only p1 would appear in the log.
    board.fake.steps.holdEvery("p");
    board.controller.dispose();
    EXPECT_EQ(board.fake.steps.log(),
              QStringList({"p1.dispose()", "p2.dispose()", "p3.dispose()"}));
    EXPECT_EQ(board.fake.steps.waiting().size(), 3u);
    // Sends the signal by hand to show that the listener is no longer connected, not merely that
    // nothing was announced.
    emit board.controller.changed();
    EXPECT_EQ(board.notifications, 0);
    // Disposal releases the players but leaves the records and the ready state readable.
    EXPECT_EQ(board.controller.channels().size(), 3u);
    EXPECT_TRUE(board.controller.ready());
    board.fake.steps.releaseAll();
    EXPECT_TRUE(board.storeWrites().isEmpty());
}

struct FailureCase {
    const char* name;
    const char* failingStep;
    int notifications;
    // Step names without arguments, in the order they were requested. A write that fails is listed
    // too.
    QStringList writes;
};

class StepFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StepFailure, PassesToTheCallerKeepingEarlierChanges) {
    Board board(savedBoard(1, "rain", 0.5));
    board.start();
    board.fake.steps.failNext(GetParam().failingStep);
    EXPECT_THROW(waitForTask(board.controller.setChannelVolume("c1", 0.25)), PlatformError);
    // The record changes before the first step that can fail, and no failure rolls it back.
    EXPECT_EQ(board.channel(0).volume, 0.25);
    EXPECT_EQ(board.notifications, GetParam().notifications);
    QStringList writes;
    for (const QString& write : board.storeWrites()) {
        // Keeps what stands before the first parenthesis, so "store.writeInt(ondrel_theme_index,
        // 0)" becomes "store.writeInt".
        writes.append(write.section('(', 0, 0));
    }
    EXPECT_EQ(writes, GetParam().writes);
}

// The rows follow the order of the steps. A failing player step prevents both notification and
// save. From the store onwards the listeners have already been told, so the count is 1 although
// the caller still gets the error.
INSTANTIATE_TEST_SUITE_P(
    Table, StepFailure,
    testing::Values(
        FailureCase{"PlayerVolume", "p1.setVolume", 0, {}},
        FailureCase{"PlayerPlay", "p1.play", 0, {}},
        FailureCase{"StoreObtain", "store.obtain", 1, {}},
        // The board is handed over before the theme write is waited for.
        FailureCase{"ThemeWrite", "store.writeInt", 1, {"store.writeInt", "store.writeText"}},
        FailureCase{"BoardWrite", "store.writeText", 1, {"store.writeInt", "store.writeText"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkin
