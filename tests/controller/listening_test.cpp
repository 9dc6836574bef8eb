// How the whole board is heard: the master volume, keep-playing, the loops' variation and
// the sleep timer's saved choices, as restored at start and as changed.
#include "board_fixture.h"
#include "controller/listening_settings.h"
#include "controller/sleep_timer.h"

namespace velkin {
namespace {

using testing_support::Board;

// The stored values a start begins with, followed by what the controller must then show. The last
// member says whether the start has to print a message about a value of the wrong type.
struct ListeningCase {
    const char* name;
    StoredValues saved;
    double masterVolume;
    bool varies;
    bool keepsPlaying;
    int timerMinutes;
    bool timerQuits;
    bool reports;
};

// gtest finds this by argument lookup and prints the case's name in failures instead of the bytes
// of the struct.
void PrintTo(const ListeningCase& c, std::ostream* out) {
    *out << c.name;
}

class RestoreListening : public testing::TestWithParam<ListeningCase> {};

TEST_P(RestoreListening, TakesGoodValuesIgnoresBadOnesAndWritesNothing) {
    const ListeningCase& c = GetParam();
    Board board(c.saved);
    // The capture covers only the start, and fetching the text also ends it, so messages from the
    // checks below are printed normally.
    testing::internal::CaptureStderr();
    // Calls init directly, because this test needs the calls made while starting, and these are no
    // longer in the log after the fixture's start().
    waitForTask(board.controller.init());
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(board.controller.ready());
    EXPECT_EQ(board.controller.masterVolume(), c.masterVolume);
    EXPECT_EQ(board.controller.variesSounds(), c.varies);
    EXPECT_EQ(board.controller.keepsPlaying(), c.keepsPlaying);
    EXPECT_EQ(board.controller.sleepTimer().lastChoiceMinutes(), c.timerMinutes);
    EXPECT_EQ(board.controller.sleepTimer().quitsAtEnd(), c.timerQuits);
    // Applied to the whole mix before the first player is made.
    const QStringList log = board.fake.steps.log();
    const auto master =
        log.indexOf(QStringLiteral("mix.setMasterVolume(%1)").arg(stepNumber(c.masterVolume)));
    const auto variation =
        log.indexOf(QStringLiteral("mix.setVariation(%1)").arg(c.varies ? "true" : "false"));
    // indexOf gives -1 for a missing entry, which would pass the "comes before" check below, so
    // presence is asserted first.
    ASSERT_GE(master, 0) << log.join("; ").toStdString();
    ASSERT_GE(variation, 0) << log.join("; ").toStdString();
    EXPECT_LT(std::max(master, variation), log.indexOf("p1.create()"));
    EXPECT_TRUE(board.storeWrites().isEmpty()) << "a bad value is left as it is";
    EXPECT_EQ(board.fake.store().values(), c.saved);
    // Works in both directions: a message is required where the case reports and forbidden where
    // it does not.
    EXPECT_EQ(errors.find("velkin-mixer:") != std::string::npos, c.reports) << errors;
}

// A store with a single entry, so that a case shows the effect of one value while the others take
// their defaults.
StoredValues one(const QString& key, StoredValue value) {
    return {{key, std::move(value)}};
}

// The first case shows the defaults: full volume, variation on, keep-playing off, a 30-minute
// timer that does not quit. The master volume is stored in thousandths, so 350 restores 0.35. A
// number out of range is replaced by the default and not clamped, so 721 minutes gives 30 and not
// 720, without a message; text where a number belongs gives the default and a message.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreListening,
    testing::Values(ListeningCase{"NothingSaved", {}, 1.0, true, false, 30, false, false},
                    ListeningCase{"AllSaved",
                                  {{masterVolumeKey, std::int64_t(350)},
                                   {varySoundsKey, std::int64_t(0)},
                                   {keepPlayingKey, std::int64_t(1)},
                                   {sleepTimerMinutesKey, std::int64_t(720)},
                                   {sleepTimerQuitsKey, std::int64_t(1)}},
                                  0.35,
                                  false,
                                  true,
                                  720,
                                  true,
                                  false},
                    ListeningCase{"SilentMaster", one(masterVolumeKey, std::int64_t(0)), 0.0, true,
                                  false, 30, false, false},
                    ListeningCase{"MasterAboveFull", one(masterVolumeKey, std::int64_t(1001)), 1.0,
                                  true, false, 30, false, false},
                    ListeningCase{"MasterNegative", one(masterVolumeKey, std::int64_t(-1)), 1.0,
                                  true, false, 30, false, false},
                    ListeningCase{"MasterAsText", one(masterVolumeKey, QString("0.5")), 1.0, true,
                                  false, 30, false, true},
                    ListeningCase{"VaryOtherThanOneOrZero", one(varySoundsKey, std::int64_t(2)),
                                  1.0, true, false, 30, false, false},
                    ListeningCase{"VaryAsText", one(varySoundsKey, QString("0")), 1.0, true, false,
                                  30, false, true},
                    ListeningCase{"KeepPlayingNegative", one(keepPlayingKey, std::int64_t(-1)), 1.0,
                                  true, false, 30, false, false},
                    ListeningCase{"TimerOfNoMinutes", one(sleepTimerMinutesKey, std::int64_t(0)),
                                  1.0, true, false, 30, false, false},
                    ListeningCase{"TimerTooLong", one(sleepTimerMinutesKey, std::int64_t(721)), 1.0,
                                  true, false, 30, false, false},
                    ListeningCase{"TimerOfAMinute", one(sleepTimerMinutesKey, std::int64_t(1)), 1.0,
                                  true, false, 1, false, false},
                    ListeningCase{"TimerQuitsAsText", one(sleepTimerQuitsKey, QString("1")), 1.0,
                                  true, false, 30, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MasterVolume, IsClampedAppliedAnnouncedAndSavedWithoutTouchingTheBoard) {
    Board board(testing_support::savedBoard(2));
    int announced = 0;
    // Connected before the start, so the count of four below also shows that restoring the
    // settings announces nothing.
    QObject::connect(&board.controller, &OndrelController::listeningChanged, [&] { ++announced; });
    board.start();
    // The mix gets the clamped value at full precision, while the store gets it rounded to
    // thousandths: 0.1236 is applied as it is and saved as 124, since 123.6 rounds up. 1.5 is
    // applied as 1 and saved as 1000, and -0.2 becomes 0 in both.
    for (const auto& [asked, applied, perMille] :
         std::vector<std::tuple<double, const char*, std::int64_t>>{
             {0.42, "0.42", 420}, {1.5, "1", 1000}, {-0.2, "0", 0}, {0.1236, "0.1236", 124}}) {
        // Cleared on each round so that the whole log can be compared: one call to the mix, then
        // the store, and nothing else.
        board.fake.steps.clearLog();
        waitForTask(board.controller.setMasterVolume(asked));
        EXPECT_EQ(board.fake.steps.log(),
                  QStringList(
                      {QStringLiteral("mix.setMasterVolume(%1)").arg(applied), "store.obtain()",
                       QStringLiteral("store.writeInt(ondrel_master_volume, %1)").arg(perMille)}));
    }
    EXPECT_EQ(announced, 4);
    // The master volume is separate from the channels: their records and players keep 0.5, and no
    // board text is written.
    EXPECT_EQ(board.notifications, 0);
    EXPECT_EQ(board.channel(0).volume, 0.5);
    EXPECT_EQ(board.player(1).volume(), 0.5);
    EXPECT_TRUE(board.fake.steps.calls("store.writeText").isEmpty());
}

// A drag: many changes whose saves overlap; the last to write holds the latest value.
TEST(MasterVolume, EverySaveOfADragWritesTheLatestValue) {
    Board board;
    board.start();
    // Stops each save before it has a store to write to, so all three are waiting when the last
    // value arrives.
    board.fake.steps.holdEvery("store.obtain");
    std::vector<QCoro::Task<>> drag;
    for (double value : {0.1, 0.2, 0.3}) {
        drag.push_back(board.controller.setMasterVolume(value));
    }
    // The mix follows the drag at once and does not wait for the saves.
    EXPECT_EQ(board.fake.mix.masterVolume(), 0.3);
    board.fake.steps.releaseAll();
    for (auto& task : drag) {
        waitForTask(std::move(task));
    }
    // All three saves write 300, the first one included, because the value is read only after the
    // store has been obtained. Whichever write lands last therefore leaves the right value.
    EXPECT_EQ(board.fake.steps.calls("store.writeInt"),
              QStringList(3, "store.writeInt(ondrel_master_volume, 300)"));
}

TEST(Variation, TurnsOffAndOnAtOnceAndIsSaved) {
    Board board;
    board.start();
    waitForTask(board.controller.setVarySounds(false));
    EXPECT_FALSE(board.fake.mix.variation());
    EXPECT_EQ(board.fake.store().savedInt(varySoundsKey), 0);
    waitForTask(board.controller.setVarySounds(true));
    EXPECT_TRUE(board.fake.mix.variation());
    EXPECT_EQ(board.fake.store().savedInt(varySoundsKey), 1);
    // Only the two changes appear, each applied to the mix exactly once.
    EXPECT_EQ(board.fake.steps.calls("mix."),
              QStringList({"mix.setVariation(false)", "mix.setVariation(true)"}));
}

TEST(KeepPlaying, IsSavedAndChangesNothingElse) {
    Board board;
    board.start();
    waitForTask(board.controller.setKeepPlaying(true));
    EXPECT_TRUE(board.controller.keepsPlaying());
    EXPECT_EQ(board.fake.store().savedInt(keepPlayingKey), 1);
    waitForTask(board.controller.setKeepPlaying(false));
    EXPECT_EQ(board.fake.store().savedInt(keepPlayingKey), 0);
    // The choice is only recorded: neither the mix nor a player is called when it changes. The
    // prefix "p" matches the steps of every player.
    EXPECT_TRUE(board.fake.steps.calls("mix.").isEmpty());
    EXPECT_TRUE(board.fake.steps.calls("p").isEmpty());
}

} // namespace
} // namespace velkin
