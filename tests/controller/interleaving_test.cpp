/*
 * Runs controller operations that overlap and checks that the channel records, the players and the
 * saved text still agree. A test holds a step of the fake platform, starts an operation that stops
 * there, lets other operations finish, then releases the step and waits for the first task. An
 * operation runs up to its first held step before the call returns, so the checks made before the
 * release see its early effects. The step log and the store in the fake are what the tests
 * compare.
 */
#include "board_fixture.h"

namespace velkin {
namespace {

using testing_support::Board;
using testing_support::savedBoard;

// The position counts from zero while ids and players count from one, so position 1 is "c2".
double savedVolume(Board& board, int position) {
    return board.savedBoard().at(position).toObject().value("volume").toDouble();
}

// Starts every change without awaiting it, so they are all in flight together. The caller must
// keep the tasks and wait for each one.
std::vector<QCoro::Task<>> dragTo(Board& board, const QString& channelId,
                                  const std::vector<double>& values) {
    std::vector<QCoro::Task<>> tasks;
    for (double value : values) {
        tasks.push_back(board.controller.setChannelVolume(channelId, value));
    }
    return tasks;
}

// A slider drag: many changes in flight at once, all held at the player.
class Drag : public testing::TestWithParam<bool> {};

// Runs once with the held calls released in the order they were made and once newest first, as the
// outcome must not depend on which one completes last.
TEST_P(Drag, RecordHoldsTheLatestValueAndEverySaveWritesTheCurrentBoard) {
    const bool releaseNewestFirst = GetParam();
    Board board(savedBoard(2, "rain", 0.0));
    board.start();
    // Held only after the start, whose own calls to the player have to go through.
    board.fake.steps.holdEvery("p2.setVolume");
    auto tasks = dragTo(board, "c2", {0.1, 0.2, 0.3, 0.4, 0.5});

    // The record changes before the player answers, so it already has the last value although all
    // five calls are still held. Nothing is announced or saved until then.
    EXPECT_EQ(board.channel(1).volume, 0.5);
    EXPECT_EQ(board.fake.steps.log(),
              QStringList({"p2.setVolume(0.1)", "p2.setVolume(0.2)", "p2.setVolume(0.3)",
                           "p2.setVolume(0.4)", "p2.setVolume(0.5)"}));
    EXPECT_EQ(board.notifications, 0);
    EXPECT_TRUE(board.storeWrites().isEmpty());

    auto held = board.fake.steps.waiting();
    ASSERT_EQ(held.size(), 5u);
    if (releaseNewestFirst) {
        std::reverse(held.begin(), held.end());
    }
    for (const auto& gate : held) {
        gate->release();
    }
    for (auto& task : tasks) {
        waitForTask(std::move(task));
    }

    EXPECT_EQ(board.notifications, 5);
    // Each save builds its text from the record at that moment. The operation that sent 0.1 to the
    // player therefore writes 0.5 too, and a late save cannot bring back an older volume.
    const QStringList texts = board.fake.steps.calls("store.writeText");
    ASSERT_EQ(texts.size(), 5);
    for (const QString& text : texts) {
        EXPECT_TRUE(text.contains(R"("id":"c2","soundId":"rain","volume":0.5)"))
            << text.toStdString();
    }
    EXPECT_EQ(savedVolume(board, 1), 0.5);
    EXPECT_TRUE(board.player(2).playing());
}

INSTANTIATE_TEST_SUITE_P(ReleaseOrder, Drag, testing::Bool());

// The board goes to the store at once, so a program that ends while the theme write is
// still on its way keeps the board; a change made meanwhile saves itself.
TEST(Interleaving, ASaveHandsTheBoardToTheStoreBeforeTheThemeWriteCompletes) {
    Board board(savedBoard(2, "rain", 0.5));
    board.start();
    // Holds a single write. The theme writes made by the two later saves pass, which lets those
    // operations finish while this one waits.
    auto themeWrite = board.fake.steps.holdNext("store.writeInt");
    auto cycle = board.controller.cycleTheme();
    ASSERT_EQ(board.fake.steps.waiting().size(), 1u);
    // A held step is logged when it is reached, so the board text as last entry shows that it was
    // sent without waiting for the theme write.
    EXPECT_EQ(board.fake.steps.log().last(), "store.writeText(ondrel_channels_json, " +
                                                 encodeChannelList(board.controller.channels()) +
                                                 ")");

    waitForTask(board.controller.setChannelVolume("c1", 0.9));
    waitForTask(board.controller.removeChannel("c2"));
    EXPECT_FALSE(cycle.isReady()) << "a save ends only once both of its writes have";
    themeWrite->release();
    waitForTask(std::move(cycle));

    // The save that ends last was started with two channels, but it had handed over its text
    // before the later changes, so the newer board stays in the store.
    EXPECT_EQ(board.fake.store().savedText(channelsKey),
              R"([{"id":"c1","soundId":"rain","volume":0.9}])");
    EXPECT_EQ(board.fake.store().savedInt(themeIndexKey), 1);
}

TEST(Interleaving, AnOperationHoldingARemovedChannelsPlayerIsIgnoredThenSavesWithoutIt) {
    Board board(savedBoard(3, "rain", 0.5));
    board.start();
    auto held = board.fake.steps.holdNext("p2.setVolume");
    auto change = board.controller.setChannelVolume("c2", 0.7);

    waitForTask(board.controller.removeChannel("c2"));
    EXPECT_TRUE(board.player(2).disposed());
    // This one comes from the removal; the held volume change has not announced anything yet.
    EXPECT_EQ(board.notifications, 1);

    // A disposed player returns at once and does nothing, so it cannot fail either.
    board.fake.steps.failEvery("p2.play");
    held->release();
    waitForTask(std::move(change));
    // After the release the operation still goes on to play, which the disposed player ignores,
    // and then announces and saves the board as it is now.
    EXPECT_EQ(board.fake.steps.calls("p2"),
              QStringList({"p2.setVolume(0.7)", "p2.dispose()", "p2.play() ignored"}));
    EXPECT_FALSE(board.player(2).playing());
    EXPECT_EQ(board.notifications, 2);
    const QString last = board.fake.store().savedText(channelsKey).value();
    EXPECT_FALSE(last.contains("c2"));
    EXPECT_EQ(board.savedBoard().size(), 2);
}

// The board keeps its last channel. The first removal takes c1 off the list before its player is
// disposed, so the second finds only c2 left and does nothing, even though the first is still
// held.
TEST(Interleaving, TwoRemovalsStartedTogetherLeaveOneChannel) {
    Board board(savedBoard(2));
    board.start();
    // Steps are matched by the start of their name, so this holds the calls of every player.
    board.fake.steps.holdEvery("p");
    auto first = board.controller.removeChannel("c1");
    auto second = board.controller.removeChannel("c2");
    EXPECT_EQ(board.controller.channels().size(), 1u);
    board.fake.steps.releaseAll();
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    ASSERT_EQ(board.controller.channels().size(), 1u);
    EXPECT_EQ(board.id(0), "c2");
    EXPECT_EQ(board.fake.steps.calls("p"), QStringList{"p1.dispose()"});
}

TEST(Interleaving, AChannelRemovedWhileItsPlayerLoadsGetsNoPlayer) {
    Board board(savedBoard(1));
    board.start();
    // The restored channel uses p1, so the added one gets p2.
    auto loading = board.fake.steps.holdNext("p2.setSource");
    auto add = board.controller.addChannel("fire");
    // The new channel is on the board, with its id, while its player is still loading; that is
    // what makes it possible to remove it now.
    const QString added = board.id(1);
    waitForTask(board.controller.removeChannel(added));
    ASSERT_EQ(board.controller.channels().size(), 1u);

    loading->release();
    waitForTask(std::move(add));
    // When the load ends the channel is gone, so the finished player is disposed instead of being
    // attached.
    EXPECT_TRUE(board.player(2).disposed());
    EXPECT_FALSE(board.player(2).playing());
    EXPECT_EQ(board.savedBoard().size(), 1);
    // The only channel left still has its player; the new one did not take its place.
    waitForTask(board.controller.setChannelVolume("c1", 0.6));
    EXPECT_EQ(board.player(1).volume(), 0.6);
}

TEST(Interleaving, VolumeChangedWhileAddedChannelLoadsReachesThePlayerAfterwardsOnlyByRecord) {
    Board board(savedBoard(1));
    board.start();
    auto loading = board.fake.steps.holdNext("p2.setSource");
    auto add = board.controller.addChannel("fire");
    // Completes at once although the load is held, because there is no player to pass the value
    // to.
    waitForTask(board.controller.setChannelVolume(board.id(1), 0.0));
    EXPECT_EQ(board.notifications, 0) << "no player yet: the record only";
    loading->release();
    waitForTask(std::move(add));
    // The set-up reads the record after loading, so the player starts silent and paused.
    EXPECT_EQ(board.player(2).volume(), 0.0);
    EXPECT_FALSE(board.player(2).playing());
    EXPECT_EQ(savedVolume(board, 1), 0.0);
}

} // namespace
} // namespace velkin
