/*
 * Checks what a controller makes of stored values when it starts, and in which order it proceeds.
 * Saved values go into the fake store, init() runs, and the tests read back the channels, theme,
 * switched-off sounds, players, notifications and step log. Channel text that is not strictly
 * valid gives way as a whole to a silent seeded board, while the theme and the switched-off list
 * are restored independently of it. The later tests pin the sequence of start steps, the gain and
 * playing state of a restored player, and what remains when a step fails midway.
 */
#include "board_fixture.h"

#include <QRegularExpression>
#include <optional>

namespace velkin {
namespace {

using testing_support::Board;

// Compared as an ordered list, so a change in the order of the seeded channels fails the tests
// just as a missing sound does.
const QStringList seededSounds{"wind", "ocean", "rain", "thunder", "fire", "forest", "birds"};

// One set of stored values and the state init() must derive from it. An absent board and an empty
// one differ: the first expects the seeded channels, the second expects no channels at all.
struct RestoreCase {
    const char* name;
    // A key left out here stands for a value that was never saved.
    StoredValues saved;
    // Nothing: the seeded board is expected.
    std::optional<std::vector<Channel>> board;
    // Expected in order of first appearance, without repeats.
    QStringList disabled;
    // The index is expected just as stored, even when negative.
    qint64 themeIndex;
    // True only where a stored value has the wrong type, such as text under the theme key.
    // Malformed JSON inside a text value is expected to leave no such message.
    bool reportsWrongKind;
};

class Restore : public testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, GivesTheBoardThemeAndSwitchedOffSounds) {
    const RestoreCase& c = GetParam();
    Board board(c.saved);
    // The capture surrounds init() alone and has to be ended by reading it, so that the text
    // searched below holds only what starting the board printed.
    testing::internal::CaptureStderr();
    waitForTask(board.controller.init());
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(board.controller.ready());
    // One notification covers the whole start, however many channels were restored.
    EXPECT_EQ(board.notifications, 1);
    EXPECT_EQ(board.controller.themeIndex(), c.themeIndex);
    EXPECT_EQ(board.controller.disabledSoundIds(), c.disabled);
    const auto& channels = board.controller.channels();
    if (c.board) {
        // Must stop the test on a mismatch, because the loop indexes the expected vector by the
        // size of the actual one.
        ASSERT_EQ(channels.size(), c.board->size());
        for (std::size_t i = 0; i < channels.size(); ++i) {
            EXPECT_EQ(channels[i]->id, (*c.board)[i].id);
            EXPECT_EQ(channels[i]->soundId, (*c.board)[i].soundId);
            // Exact comparison of doubles is intended: volumes must survive reading without
            // rounding or clamping, for example 1e-7 or 1.7.
            EXPECT_EQ(channels[i]->volume, (*c.board)[i].volume);
        }
    } else {
        QStringList sounds;
        for (const auto& channel : channels) {
            sounds.append(channel->soundId);
            // A seeded board starts silent, so nothing plays until a volume is raised.
            EXPECT_EQ(channel->volume, 0.0);
        }
        EXPECT_EQ(sounds, seededSounds);
    }
    // Silent channels get a player too; the empty array case expects none.
    EXPECT_EQ(board.fake.players.created().size(), channels.size());
    EXPECT_TRUE(board.storeWrites().isEmpty()) << "starting saves nothing";
    // Checked in both directions: the message must appear for a value of the wrong type and must
    // be absent in the other cases.
    EXPECT_EQ(errors.find("velkin-mixer:") != std::string::npos, c.reportsWrongKind) << errors;
}

// The last volume is the integer 1, which has to restore as 1.0, and "harp" is not among the
// seeded sounds yet stays in the record unchanged.
const QString threeChannels =
    R"([{"id":"A","soundId":"wind","volume":0.0},{"id":"B","soundId":"rain","volume":0.35},)"
    R"({"id":"C","soundId":"harp","volume":1}])";

// One bad channel element discards the whole list: a valid "wind" followed by 3 gives the seeded
// board. The switched-off list is more lenient, keeping what precedes the first non-string, so
// ["rain",3,"fire"] gives just "rain", and ["fire","birds","fire","nope"] loses its repeat. Text
// that is not valid JSON still yields nothing for either. 1e999 follows the grammar but exceeds
// the range of a double, so it counts as a fault. In the last case the theme 3 is restored
// although the value beside it has the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Table, Restore,
    testing::Values(
        RestoreCase{"NothingSaved", {}, std::nullopt, {}, 0, false},
        RestoreCase{"EmptyChannelText", {{channelsKey, ""}}, std::nullopt, {}, 0, false},
        RestoreCase{"EmptyArray", {{channelsKey, "[]"}}, std::vector<Channel>{}, {}, 0, false},
        RestoreCase{
            "ThreeChannels",
            {{channelsKey, threeChannels}},
            std::vector<Channel>{{"A", "wind", 0.0}, {"B", "rain", 0.35}, {"C", "harp", 1.0}},
            {},
            0,
            false},
        RestoreCase{"ExtraMembersIgnored",
                    {{channelsKey, R"([{"volume":1.7,"x":[1],"soundId":"ocean","id":"A"}])"}},
                    std::vector<Channel>{{"A", "ocean", 1.7}},
                    {},
                    0,
                    false},
        RestoreCase{"UnclampedAndOddIdsKept",
                    {{channelsKey, R"([{"id":"","soundId":"","volume":-0.5},)"
                                   R"({"id":"","soundId":"Rain ","volume":1e-7}])"}},
                    std::vector<Channel>{{"", "", -0.5}, {"", "Rain ", 1e-7}},
                    {},
                    0,
                    false},
        RestoreCase{"NotJson", {{channelsKey, "[{"}}, std::nullopt, {}, 0, false},
        RestoreCase{"NotAnArray", {{channelsKey, R"({"id":"A"})"}}, std::nullopt, {}, 0, false},
        RestoreCase{"ElementNotObject",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":0.5},3])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"IdNotString",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":0.5},)"
                                   R"({"id":1,"soundId":"wind","volume":0.5}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"SoundIdMissing",
                    {{channelsKey, R"([{"id":"A","volume":0.5}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"VolumeText",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":"1"}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"VolumeNull",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":null}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"VolumeTooLarge",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":1e999}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"DeeplyNested",
                    {{channelsKey, QString(5000, u'[') + QString(5000, u']')}},
                    std::nullopt,
                    {},
                    0,
                    false},
        // Only strict JSON counts: whatever a lenient reader would make of the rest, the
        // board is seeded.
        RestoreCase{"InvalidEscape",
                    {{channelsKey, R"([{"id":"a\qb","soundId":"wind","volume":0.5}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"RawControlCharacter",
                    {{channelsKey, "[{\"id\":\"a\tb\",\"soundId\":\"wind\",\"volume\":0.5}]"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"RawNul",
                    {{channelsKey, QString(R"([{"id":"a)") + QChar(0) +
                                       R"(b","soundId":"wind","volume":0.5}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"ShortUnicodeEscape",
                    {{channelsKey, R"([{"id":"\u41","soundId":"wind","volume":0.5}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"LeadingZero",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":00.5}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"PlusSign",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":+0.5}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"BareFractionPoint",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":1.}])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"TrailingComma",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":0.5},])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"ByteOrderMark",
                    {{channelsKey,
                      QChar(0xFEFF) + QString(R"([{"id":"A","soundId":"wind","volume":0.5}])")}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"TextAfterTheArray",
                    {{channelsKey, R"([{"id":"A","soundId":"wind","volume":0.5}] x)"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        // What the grammar does allow still restores.
        RestoreCase{
            "EscapesSpacingAndExponents",
            {{channelsKey, " [ {\"id\" : \"\\u0041\\/\\ud800\" ,\r\n\t\"soundId\":\"wind\","
                           "\"volume\": 5E-1 } , {\"id\":\"B\",\"soundId\":\"fire\","
                           "\"volume\":-0e+0}] "}},
            std::vector<Channel>{{QString("A/") + QChar(0xd800), "wind", 0.5}, {"B", "fire", -0.0}},
            {},
            0,
            false},
        // Qt's reader would drop a U+FEFF that begins a string, as if it were a BOM.
        RestoreCase{"ByteOrderMarkCharacterBeginsAString",
                    {{channelsKey, QString(R"([{"id":")") + QChar(0xfeff) +
                                       R"(A","soundId":"wind","volume":0.5}])"}},
                    std::vector<Channel>{{QChar(0xfeff) + QString("A"), "wind", 0.5}},
                    {},
                    0,
                    false},
        RestoreCase{"ThemeKeptUnranged", {{themeIndexKey, qint64(9)}}, std::nullopt, {}, 9, false},
        RestoreCase{"NegativeTheme", {{themeIndexKey, qint64(-5)}}, std::nullopt, {}, -5, false},
        RestoreCase{"SwitchedOffInOrderOnce",
                    {{disabledSoundIdsKey, R"(["fire","birds","fire","nope"])"}},
                    std::nullopt,
                    {"fire", "birds", "nope"},
                    0,
                    false},
        RestoreCase{"SwitchedOffUpToFirstNonString",
                    {{disabledSoundIdsKey, R"(["rain",3,"fire"])"}},
                    std::nullopt,
                    {"rain"},
                    0,
                    false},
        RestoreCase{"SwitchedOffObject",
                    {{disabledSoundIdsKey, R"({"rain":true})"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{
            "SwitchedOffNotJson", {{disabledSoundIdsKey, "rain"}}, std::nullopt, {}, 0, false},
        RestoreCase{"SwitchedOffInvalidEscape",
                    {{disabledSoundIdsKey, R"(["rain","fi\qre"])"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{"SwitchedOffRawControlCharacter",
                    {{disabledSoundIdsKey, "[\"rain\",\"fi\nre\"]"}},
                    std::nullopt,
                    {},
                    0,
                    false},
        RestoreCase{
            "SwitchedOffEmptyText", {{disabledSoundIdsKey, ""}}, std::nullopt, {}, 0, false},
        RestoreCase{"ThemeAsText", {{themeIndexKey, QString("2")}}, std::nullopt, {}, 0, true},
        RestoreCase{"ChannelsAsInteger", {{channelsKey, qint64(1)}}, std::nullopt, {}, 0, true},
        RestoreCase{"SwitchedOffAsInteger",
                    {{disabledSoundIdsKey, qint64(1)}, {themeIndexKey, qint64(3)}},
                    std::nullopt,
                    {},
                    3,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Seeding, GivesSevenFreshVersionFourIds) {
    Board board;
    waitForTask(board.controller.init());
    // The fixed 4 is the version digit and [89ab] the variant digit of a random UUID. The anchors
    // and lowercase classes also rule out braces and capitals.
    const QRegularExpression uuid4(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    QStringList ids;
    for (const auto& channel : board.controller.channels()) {
        EXPECT_TRUE(uuid4.match(channel->id).hasMatch()) << channel->id.toStdString();
        // Collects distinct ids only, so the final count reaches 7 only if no id repeats.
        if (!ids.contains(channel->id)) {
            ids.append(channel->id);
        }
    }
    EXPECT_EQ(ids.size(), 7);
}

TEST(Seeding, DropsChannelsDecodedBeforeTheFault) {
    // The first element is complete, while the second lacks its sound and volume, so the fault is
    // met after one good channel.
    Board board({{channelsKey, R"([{"id":"A","soundId":"wind","volume":0.5},{"id":"B"}])"}});
    waitForTask(board.controller.init());
    // The volume and sound of the first channel play no part here; the count comes first so that
    // reading id(0) below has a channel to read.
    ASSERT_EQ(board.controller.channels().size(), 7u);
    // A partly decoded list must not leak into the seeded board, so the id "A" has to be gone.
    EXPECT_NE(board.id(0), "A");
}

TEST(StartOrder, SessionThenStoreThenOnePlayerAfterTheOther) {
    // The second volume lies exactly on the threshold and the second sound has no file of its own
    // in the log below, where it loads wind.wav.
    Board board({{channelsKey, R"([{"id":"A","soundId":"rain_heavy","volume":0.5},)"
                               R"({"id":"B","soundId":"harp","volume":0.001}])"}});
    waitForTask(board.controller.init());
    // Comparing the entire log fixes the order as well as the absence of extra calls. The second
    // player is created only after the first was told to play, and the channel at 0.001 is paused
    // instead of played.
    EXPECT_EQ(
        board.fake.steps.log(),
        QStringList(
            {"session.obtain()", "session.configureForMusicPlayback()", "store.obtain()",
             "store.readInt(ondrel_theme_index)", "store.readText(ondrel_disabled_sound_ids_json)",
             "store.readText(ondrel_channels_json)",
             // The whole mix's settings, applied before any player plays.
             "store.readInt(ondrel_master_volume)", "store.readInt(ondrel_vary_sounds)",
             "store.readInt(ondrel_keep_playing)", "store.readText(ondrel_mixes_json)",
             "store.readInt(ondrel_sleep_timer_minutes)", "store.readInt(ondrel_sleep_timer_quits)",
             "mix.setMasterVolume(1)", "mix.setVariation(true)", "p1.create()",
             "p1.setLoopModeOne()", "p1.setSource(assets/audio/rain_heavy.ogg)",
             "p1.setVolume(0.5)", "p1.play()", "p2.create()", "p2.setLoopModeOne()",
             "p2.setSource(assets/audio/wind.wav)", "p2.setVolume(0.001)", "p2.pause()"}));
}

TEST(StartOrder, WaitsForEachStepBeforeTheNext) {
    Board board(testing_support::savedBoard(2));
    // Both gates are set before init() starts, because releasing the first lets the start run on
    // to the second without a further wait.
    auto configure = board.fake.steps.holdNext("session.configureForMusicPlayback");
    auto source = board.fake.steps.holdNext("p1.setSource");
    auto init = board.controller.init();
    // A held step is logged on arrival, so being last in the log means that nothing after it has
    // begun.
    EXPECT_EQ(board.fake.steps.log().last(), "session.configureForMusicPlayback()");
    // Releasing continues the start at once, up to the next gate; the log is therefore read
    // without waiting in between.
    configure->release();
    EXPECT_EQ(board.fake.steps.log().last(), "p1.setSource(assets/audio/rain.ogg)");
    // With the first player still loading, the board must not be ready or announce anything, or
    // listeners would see a half-built mix.
    EXPECT_FALSE(init.isReady());
    EXPECT_FALSE(board.controller.ready());
    EXPECT_EQ(board.notifications, 0);
    source->release();
    // The remaining steps, including the second player's, finish here, and only then does the
    // single notification arrive.
    waitForTask(std::move(init));
    EXPECT_TRUE(board.controller.ready());
    EXPECT_EQ(board.notifications, 1);
}

// A stored volume with the gain and playing state its player must get; the channel itself keeps
// the stored number.
struct PlayerCase {
    double volume;
    // Held as text because it is compared with the argument written in the step log, for example
    // p1.setVolume(0.001).
    const char* gain;
    bool playing;
};

class RestoredPlayer : public testing::TestWithParam<PlayerCase> {};

TEST_P(RestoredPlayer, GetsTheClampedGainAndPlaysAboveTheThreshold) {
    // The sound "nope" is used throughout, so the test also covers a player whose sound id has no
    // file of its own.
    Board board(testing_support::savedBoard(1, "nope", GetParam().volume));
    waitForTask(board.controller.init());
    EXPECT_EQ(board.channel(0).volume, GetParam().volume) << "the record is kept unclamped";
    // A list of one entry also shows that the volume is set just once during the start.
    EXPECT_EQ(board.fake.steps.calls("p1.setVolume"),
              QStringList{QStringLiteral("p1.setVolume(%1)").arg(GetParam().gain)});
    EXPECT_EQ(board.player(1).playing(), GetParam().playing);
    EXPECT_TRUE(board.player(1).loopsOne());
    // An unknown sound falls back to the wind file instead of leaving the player without a source.
    EXPECT_EQ(board.player(1).source(), "assets/audio/wind.wav");
}

// 0.0010000000000000002 is the next double above 0.001, so the pair shows that playing needs a
// volume strictly above the threshold. 1.7 is clamped to a gain of 1 and plays; -0.5 is clamped to
// 0 and stays silent. No name generator is given, so GoogleTest numbers these cases.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoredPlayer,
    testing::Values(PlayerCase{0.0, "0", false}, PlayerCase{0.001, "0.001", false},
                    PlayerCase{0.0010000000000000002, "0.0010000000000000002", true},
                    PlayerCase{0.01, "0.01", true}, PlayerCase{1.0, "1", true},
                    PlayerCase{1.7, "1", true}, PlayerCase{-0.5, "0", false}));

// A start step to fail and the number of players that exist afterwards.
struct StartFailureCase {
    const char* name;
    // May include the argument where the step name alone is ambiguous: several texts are read, and
    // only the read of the channels is to fail.
    const char* failingStep;
    // Counts players that were created, including the one whose later step failed.
    std::size_t playersMade;
};

class StartFailure : public testing::TestWithParam<StartFailureCase> {};

TEST_P(StartFailure, EndsInitWithoutReadyOrNotification) {
    Board board(testing_support::savedBoard(3));
    // Must be armed before init(), which runs through the steps in the same call.
    board.fake.steps.failNext(GetParam().failingStep, "cannot");
    EXPECT_THROW(waitForTask(board.controller.init()), PlatformError);
    EXPECT_FALSE(board.controller.ready());
    EXPECT_EQ(board.notifications, 0);
    // The start stops at the failure, so with three stored channels a fault in the second player
    // leaves two players and the third is never made.
    EXPECT_EQ(board.fake.players.created().size(), GetParam().playersMade);
    // A failed start must not overwrite the user's saved board.
    EXPECT_TRUE(board.storeWrites().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartFailure,
    testing::Values(StartFailureCase{"Session", "session.configureForMusicPlayback", 0},
                    StartFailureCase{"Store", "store.obtain", 0},
                    StartFailureCase{"StoreRead", "store.readText(ondrel_channels_json)", 0},
                    StartFailureCase{"FirstPlayer", "p1.create", 0},
                    StartFailureCase{"SecondSource", "p2.setSource", 2},
                    StartFailureCase{"SecondPlay", "p2.play", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartFailure, PlayersSetUpBeforeTheFailureStayAndTheFailedOneIsNotRegistered) {
    Board board(testing_support::savedBoard(3));
    // The first channel is fully set up by then, the second breaks off while loading, and the
    // third is not reached.
    board.fake.steps.failNext("p2.setSource");
    EXPECT_THROW(waitForTask(board.controller.init()), PlatformError);
    // Removes the calls made by init(), leaving only those caused by the volume changes.
    board.fake.steps.clearLog();
    waitForTask(board.controller.setChannelVolume("c1", 0.2));
    // c2 and c3 have no registered player, yet changing their volumes must complete without an
    // exception.
    waitForTask(board.controller.setChannelVolume("c2", 0.3));
    waitForTask(board.controller.setChannelVolume("c3", 0.4));
    // The filter "p" is common to the names p1, p2 and p3, so a call to the failed second player
    // would show up here and break the comparison.
    EXPECT_EQ(board.fake.steps.calls("p"), QStringList({"p1.setVolume(0.2)", "p1.play()"}));
}

} // namespace
} // namespace velkin
