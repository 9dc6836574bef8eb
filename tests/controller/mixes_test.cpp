// Saved mixes: their saved text, and the operations that save, rename, delete, put back
// and load them.
#include "board_fixture.h"
#include "controller/saved_mixes.h"

#include <QRegularExpression>
#include <optional>

namespace velkin {
namespace {

using testing_support::Board;

// Two mixes in exactly the form the encoder writes, down to 0.0 with its decimal point. The undo
// test compares the store against this text byte for byte, so a space or a reordered member here
// would break it.
const QString rainAndFire =
    QStringLiteral(R"([{"name":"Night","channels":[{"soundId":"rain","volume":0.6},)"
                   R"({"soundId":"fire","volume":0.25}]},)"
                   R"({"name":"Desk","channels":[{"soundId":"wind","volume":0.0}]}])");

// ---------------------------------------------------------------------------------------------
// The saved text

struct MixText {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    QString text;
    // Nothing: the text is unusable as a whole.
    std::optional<std::vector<SavedMix>> mixes;
};

// GoogleTest finds this through the argument's namespace and prints the row's name on a failure
// instead of a dump of the object's bytes.
void PrintTo(const MixText& c, std::ostream* out) {
    *out << c.name;
}

class DecodeMixes : public testing::TestWithParam<MixText> {};

// One bad element refuses the whole list. No row expects the good mixes to be rescued from a
// partly bad text.
TEST_P(DecodeMixes, TakesTheWholeTextOrNothing) {
    const MixText& c = GetParam();
    // This asks whether the row has a list at all, not whether the list is empty. The row "None"
    // carries an empty list, so "[]" has to decode normally, while a row with nullopt has to
    // throw.
    if (!c.mixes) {
        EXPECT_THROW(decodeMixList(c.text), SavedTextError);
        return;
    }
    EXPECT_EQ(decodeMixList(c.text), *c.mixes);
}

// The decoded form of rainAndFire. Volumes are compared exactly, so the two constants have to
// change together.
const std::vector<SavedMix> night{{"Night", {{"rain", 0.6}, {"fire", 0.25}}},
                                  {"Desk", {{"wind", 0.0}}}};

// The first five rows are accepted. They show that decoding does not look sounds up in the
// catalog, skips members it does not know and leaves a volume such as 1.7 unclamped; loading a mix
// does the clamping. The other rows each break one rule. "\q" is no JSON escape, 1e999 is beyond
// the largest double (about 1.8e308), and in GoodThenBad a sound first mix does not save the list
// from a second one without channels.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeMixes,
    testing::Values(
        MixText{"TwoMixes", rainAndFire, night}, MixText{"None", "[]", std::vector<SavedMix>{}},
        MixText{"IntegerVolumeAndUnknownSound",
                R"([{"name":"A","channels":[{"soundId":"harp","volume":1}]}])",
                std::vector<SavedMix>{{"A", {{"harp", 1.0}}}}},
        MixText{"OtherMembersIgnored",
                R"([{"channels":[{"x":1,"volume":0.5,"soundId":"rain"}],"name":"A","v":2}])",
                std::vector<SavedMix>{{"A", {{"rain", 0.5}}}}},
        MixText{"VolumeOutOfRangeKeptAsSaved",
                R"([{"name":"A","channels":[{"soundId":"rain","volume":1.7}]}])",
                std::vector<SavedMix>{{"A", {{"rain", 1.7}}}}},
        MixText{"NotJson", "[{", std::nullopt}, MixText{"AnObject", "{}", std::nullopt},
        MixText{"NotStrictJson", R"([{"name":"A\q","channels":[]}])", std::nullopt},
        MixText{"ElementNotAnObject", "[1]", std::nullopt},
        MixText{"NoName", R"([{"channels":[{"soundId":"rain","volume":0.5}]}])", std::nullopt},
        MixText{"NameNotAString", R"([{"name":7,"channels":[{"soundId":"rain","volume":0.5}]}])",
                std::nullopt},
        MixText{"EmptyName", R"([{"name":"","channels":[{"soundId":"rain","volume":0.5}]}])",
                std::nullopt},
        MixText{"UntrimmedName", R"([{"name":" A","channels":[{"soundId":"rain","volume":0.5}]}])",
                std::nullopt},
        MixText{"TwoOfOneName",
                R"([{"name":"A","channels":[{"soundId":"rain","volume":0.5}]},)"
                R"({"name":"A","channels":[{"soundId":"fire","volume":0.5}]}])",
                std::nullopt},
        MixText{"NoChannels", R"([{"name":"A","channels":[]}])", std::nullopt},
        MixText{"ChannelsNotAnArray", R"([{"name":"A","channels":{}}])", std::nullopt},
        MixText{"ChannelNotAnObject", R"([{"name":"A","channels":["rain"]}])", std::nullopt},
        MixText{"SoundNotAString", R"([{"name":"A","channels":[{"soundId":3,"volume":0.5}]}])",
                std::nullopt},
        MixText{"VolumeAsText", R"([{"name":"A","channels":[{"soundId":"rain","volume":"0.5"}]}])",
                std::nullopt},
        MixText{"NoVolume", R"([{"name":"A","channels":[{"soundId":"rain"}]}])", std::nullopt},
        MixText{"VolumeBeyondADouble",
                R"([{"name":"A","channels":[{"soundId":"rain","volume":1e999}]}])", std::nullopt},
        MixText{"GoodThenBad",
                R"([{"name":"A","channels":[{"soundId":"rain","volume":0.5}]},{"name":"B"}])",
                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeMixes, IsCompactInListOrderAndReadsBackTheSame) {
    // The name needs both treatments: the middle dot is written as itself, while the quotes are
    // escaped. The volumes cover a plain fraction, a whole number that must keep its ".0", and one
    // small enough for exponent form.
    const std::vector<SavedMix> mixes{{"Rain \u00B7 \"Fire\"", {{"rain", 0.35}, {"fire", 1.0}}},
                                      {"Quiet", {{"wind", 5e-7}}}};
    const QString text = encodeMixList(mixes);
    EXPECT_EQ(text, QStringLiteral(R"([{"name":"Rain · \"Fire\"","channels":[{"soundId":"rain",)"
                                   R"("volume":0.35},{"soundId":"fire","volume":1.0}]},)"
                                   R"({"name":"Quiet","channels":[{"soundId":"wind",)"
                                   R"("volume":5e-7}]}])"));
    // Number formatting must not lose precision, because the comparison after reading back is
    // exact.
    EXPECT_EQ(decodeMixList(text), mixes);
    EXPECT_EQ(encodeMixList({}), "[]");
}

// ---------------------------------------------------------------------------------------------
// At start

TEST(RestoreMixes, AnUnusableTextIsIgnoredKeptAndReplacedOnlyByTheNextSave) {
    // Valid JSON, but its mix has no channels, which is enough to make the whole text unusable.
    const QString damaged = R"([{"name":"A","channels":[]}])";
    Board board(StoredValues{{mixesKey, damaged}});
    board.start();
    EXPECT_TRUE(board.controller.ready());
    EXPECT_TRUE(board.controller.mixes().empty());
    // Starting must not write an empty list over a text it could not read. The text stays in the
    // store until the user saves something.
    EXPECT_EQ(board.fake.store().values().at(mixesKey), StoredValue(damaged));

    waitForTask(board.controller.saveMix("New"));
    ASSERT_EQ(board.controller.mixes().size(), 1u);
    // The new list starts with the new mix, so nothing of the damaged text was carried over.
    EXPECT_TRUE(board.fake.store().savedText(mixesKey)->startsWith(R"([{"name":"New",)"));
}

// The store keeps typed values, so the key can hold an integer where text is expected. That is
// reported on stderr and, like a damaged text, does not stop the board from becoming ready.
TEST(RestoreMixes, ANumberUnderTheKeyIsReportedAndIgnored) {
    Board board({{mixesKey, std::int64_t(3)}});
    // The capture has to surround start(), since the saved values are read there.
    testing::internal::CaptureStderr();
    board.start();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(board.controller.ready());
    EXPECT_NE(errors.find("ondrel_mixes_json"), std::string::npos) << errors;
    EXPECT_TRUE(board.controller.mixes().empty());
}

// ---------------------------------------------------------------------------------------------
// Saving, renaming, deleting

// Rain at 0.6, fire at 0.25, wind silent.
StoredValues boardAndMixes() {
    // Fire is stored at 1.4, beyond full volume, so a mix saved from this board shows whether it
    // takes the controller's volume (1.0) or the stored number.
    return {{channelsKey, QStringLiteral(R"([{"id":"c1","soundId":"rain","volume":0.6},)"
                                         R"({"id":"c2","soundId":"wind","volume":0.0},)"
                                         R"({"id":"c3","soundId":"fire","volume":1.4}])")},
            {mixesKey, rainAndFire}};
}

// Lists the names in list order, so one comparison checks which mixes exist and where they stand.
QStringList names(const OndrelController& controller) {
    QStringList list;
    for (const SavedMix& mix : controller.mixes()) {
        list.append(mix.name);
    }
    return list;
}

struct MixBoard : Board {
    MixBoard() : Board(boardAndMixes()) {
        // Connected before start(), so a signal sent while restoring would be counted too. Tests
        // that expect a count of 1 after one change therefore also show that starting sends none.
        // The lambda holds this, so the object must stay where it was built.
        QObject::connect(&controller, &OndrelController::mixesChanged, [this] { ++mixChanges; });
        start();
    }
    std::optional<QString> savedMixes() { return fake.store().savedText(mixesKey); }
    int mixChanges = 0;
};

TEST(SaveMix, ProposesTheAudibleSoundsAndSavesEveryChannelInBoardOrder) {
    MixBoard board;
    // Only audible channels give the name its parts, in board order. Wind stands between the two
    // at volume 0.0 and is left out.
    EXPECT_EQ(board.controller.proposedMixName(), "Rain · Fire crackle");
    // The spaces around the name are trimmed before it is stored, and a name not yet in use goes
    // to the end of the list.
    waitForTask(board.controller.saveMix("  Evening  "));
    EXPECT_EQ(names(board.controller), QStringList({"Night", "Desk", "Evening"}));
    const SavedMix* saved = board.controller.findMix("Evening");
    ASSERT_NE(saved, nullptr);
    // Wind is saved although the proposed name skips it, and fire is saved as 1.0 although the
    // store held 1.4.
    EXPECT_EQ(saved->channels,
              (std::vector<MixChannel>{{"rain", 0.6}, {"wind", 0.0}, {"fire", 1.0}}))
        << "every channel, its volume as the player has it";
    // Mixes and board have separate signals: mixChanges counts mixesChanged, notifications counts
    // the board's own.
    EXPECT_EQ(board.mixChanges, 1);
    EXPECT_EQ(board.notifications, 0) << "the board did not change";
    // A single write, so saving a mix writes neither the theme nor the channels.
    EXPECT_EQ(board.storeWrites().size(), 1);
    EXPECT_EQ(board.savedMixes(), encodeMixList(board.controller.mixes()));
}

// Night keeps first place but goes from the two channels of the saved text to the three on the
// board, so its content really was replaced.
TEST(SaveMix, UnderAnExistingNameReplacesThatMixInItsPlace) {
    MixBoard board;
    waitForTask(board.controller.saveMix("Night"));
    EXPECT_EQ(names(board.controller), QStringList({"Night", "Desk"}));
    EXPECT_EQ(board.controller.mixes().front().channels.size(), 3u);
}

TEST(SaveMix, NeedsANameAndAChannel) {
    MixBoard board;
    // The name is checked after trimming, so blanks alone count as no name.
    EXPECT_THROW(waitForTask(board.controller.saveMix("   ")), std::invalid_argument);
    // A stored "[]" is a valid board without channels. It differs from having no stored board,
    // which gives the seven default channels.
    Board empty(StoredValues{{channelsKey, QStringLiteral("[]")}});
    empty.start();
    // The fallback name when no channel is audible.
    EXPECT_EQ(empty.controller.proposedMixName(), "Quiet mix");
    EXPECT_THROW(waitForTask(empty.controller.saveMix("Nothing")), std::invalid_argument);
    EXPECT_TRUE(empty.controller.mixes().empty());
    EXPECT_TRUE(empty.storeWrites().isEmpty());
}

// A rename that would change nothing and one that is refused both leave the signal count and the
// store alone. At the end there is still one signal and one write, both from the first rename.
TEST(RenameMix, KeepsItsPlaceAndRefusesANameInUse) {
    MixBoard board;
    waitForTask(board.controller.renameMix("Night", " Late night "));
    EXPECT_EQ(names(board.controller), QStringList({"Late night", "Desk"}));
    EXPECT_EQ(board.mixChanges, 1);
    EXPECT_THROW(waitForTask(board.controller.renameMix("Desk", "Late night")),
                 std::invalid_argument);
    EXPECT_THROW(waitForTask(board.controller.renameMix("Desk", "")), std::invalid_argument);
    // An old name that is not in the list gives a different exception type from a new name that is
    // not acceptable.
    EXPECT_THROW(waitForTask(board.controller.renameMix("Nope", "Other")), std::out_of_range);
    // A mix's own name does not count as in use. The call succeeds, but sends no signal and writes
    // nothing.
    waitForTask(board.controller.renameMix("Desk", "Desk"));
    EXPECT_EQ(names(board.controller), QStringList({"Late night", "Desk"}));
    EXPECT_EQ(board.mixChanges, 1);
    EXPECT_EQ(board.storeWrites().size(), 1);
}

// The list holds Night and Desk; deleting Night leaves Desk, and undoing puts Night back in front
// rather than at the end.
TEST(DeleteMix, CanBePutBackWhereItWas) {
    MixBoard board;
    waitForTask(board.controller.deleteMix("Night"));
    EXPECT_EQ(names(board.controller), QStringList({"Desk"}));
    EXPECT_TRUE(board.controller.canUndoDeleteMix());
    EXPECT_EQ(board.savedMixes(), encodeMixList(board.controller.mixes()));
    waitForTask(board.controller.undoDeleteMix());
    EXPECT_EQ(names(board.controller), QStringList({"Night", "Desk"}));
    EXPECT_EQ(board.savedMixes(), rainAndFire) << "as it was, byte for byte";
    EXPECT_FALSE(board.controller.canUndoDeleteMix());
    // With nothing left to put back, this completes without an exception and without a signal. The
    // count of 2 is the delete and the first undo.
    waitForTask(board.controller.undoDeleteMix());
    EXPECT_EQ(board.mixChanges, 2);
}

// Names in the list are unique, so once a new Desk exists the deleted one can no longer return.
// The undo then does nothing rather than replace the new mix or add a second of the same name.
TEST(DeleteMix, IsNotPutBackOverAMixSavedUnderItsNameSince) {
    MixBoard board;
    waitForTask(board.controller.deleteMix("Desk"));
    waitForTask(board.controller.saveMix("Desk"));
    EXPECT_FALSE(board.controller.canUndoDeleteMix());
    waitForTask(board.controller.undoDeleteMix());
    EXPECT_EQ(names(board.controller), QStringList({"Night", "Desk"}));
    EXPECT_EQ(board.controller.mixes().back().channels.size(), 3u) << "the new one stays";
    // Deleting a name that is not there is quietly ignored, unlike renaming it, so the count stays
    // at 2: the delete and the save.
    waitForTask(board.controller.deleteMix("Nope"));
    EXPECT_EQ(board.mixChanges, 2);
}

// Overlapping saves each write the list as it is when they write.
TEST(SaveMix, EverySaveWritesTheListAsItIsThen) {
    MixBoard board;
    // Both operations change the list in memory and then stop while waiting for the store, so
    // neither has written when the other makes its change.
    board.fake.steps.holdEvery("store.obtain");
    auto first = board.controller.saveMix("One");
    auto second = board.controller.deleteMix("Desk");
    board.fake.steps.releaseAll();
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    const QStringList writes = board.storeWrites();
    ASSERT_EQ(writes.size(), 2);
    // Saving gives Night, Desk, One and deleting gives Night, One. Both writes happen after that,
    // so both carry Night, One. A text encoded before the wait would have brought Desk back if it
    // were written last.
    EXPECT_EQ(writes[0], writes[1]);
    EXPECT_EQ(board.savedMixes(), encodeMixList(board.controller.mixes()));
    EXPECT_EQ(names(board.controller), QStringList({"Night", "One"}));
}

// ---------------------------------------------------------------------------------------------
// Loading

const QRegularExpression
    uuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

TEST(LoadMix, TheBoardBecomesTheMixWithNewChannelsAndPlayers) {
    MixBoard board;
    // Taken before the load, because the channels they belong to are gone afterwards.
    const QStringList oldIds{board.id(0), board.id(1), board.id(2)};
    waitForTask(board.controller.loadMix("Night"));

    const auto& channels = board.controller.channels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]->soundId, "rain");
    EXPECT_EQ(channels[0]->volume, 0.6);
    EXPECT_EQ(channels[1]->soundId, "fire");
    EXPECT_EQ(channels[1]->volume, 0.25);
    for (const auto& channel : channels) {
        // Loading makes random version 4 ids in lower case without braces. A saved mix holds no
        // ids, so the same mix can be loaded again without reusing any.
        EXPECT_TRUE(uuid4.match(channel->id).hasMatch()) << channel->id.toStdString();
        EXPECT_FALSE(oldIds.contains(channel->id));
    }
    EXPECT_NE(channels[0]->id, channels[1]->id);
    // The old players go first, then each new one is set up, one after the other.
    EXPECT_EQ(
        board.fake.steps.log(),
        QStringList(
            {"p1.dispose()", "p2.dispose()", "p3.dispose()", "p4.create()", "p4.setLoopModeOne()",
             "p4.setSource(assets/audio/rain.ogg)", "p4.setVolume(0.6)", "p4.play()", "p5.create()",
             "p5.setLoopModeOne()", "p5.setSource(assets/audio/fire.ogg)", "p5.setVolume(0.25)",
             "p5.play()", "store.obtain()", "store.writeInt(ondrel_theme_index, 0)",
             "store.writeText(ondrel_channels_json, " + encodeChannelList(channels) + ")"}));
    // The whole load is announced once, not once per channel.
    EXPECT_EQ(board.notifications, 1);
    EXPECT_EQ(board.mixChanges, 0);
    // Loading leaves the mix as it was saved.
    EXPECT_EQ(board.fake.store().values().at(mixesKey), StoredValue(rainAndFire));
}

TEST(LoadMix, AnUnknownSoundPlaysAsTheCatalogSaysAndVolumesAreClamped) {
    // No board is stored, so the seven default channels take players 1 to 7 and the mix gets 8 and
    // 9.
    Board board({{mixesKey, R"([{"name":"Odd","channels":[{"soundId":"harp","volume":1.7},)"
                            R"({"soundId":"rain","volume":-2}]}])"}});
    board.start();
    waitForTask(board.controller.loadMix("Odd"));
    ASSERT_EQ(board.controller.channels().size(), 2u);
    // The record keeps the unknown id, while its player falls back to the wind file. The stored
    // volumes 1.7 and -2 become 1.0 and 0.0, which leaves the second player silent and not
    // playing.
    EXPECT_EQ(board.channel(0).soundId, "harp");
    EXPECT_EQ(board.channel(0).volume, 1.0);
    EXPECT_EQ(board.channel(1).volume, 0.0);
    EXPECT_EQ(board.player(8).source(), "assets/audio/wind.wav");
    EXPECT_TRUE(board.player(8).playing());
    EXPECT_FALSE(board.player(9).playing());
}

TEST(LoadMix, OfANameNoMixHasFailsAndChangesNothing) {
    MixBoard board;
    // The encoded board holds ids, sounds and volumes in order, so comparing it shows any change
    // to a channel.
    const QString before = encodeChannelList(board.controller.channels());
    EXPECT_THROW(waitForTask(board.controller.loadMix("Nope")), std::out_of_range);
    EXPECT_EQ(encodeChannelList(board.controller.channels()), before);
    EXPECT_TRUE(board.fake.steps.log().isEmpty());
    EXPECT_EQ(board.notifications, 0);
}

TEST(LoadMix, OnAPausedBoardResumesItWithoutTheOldSounds) {
    MixBoard board;
    waitForTask(board.controller.pauseAll());
    // Drops the calls made by pausing, so the log holds only what the load does.
    board.fake.steps.clearLog();
    waitForTask(board.controller.loadMix("Night"));
    // Night has audible channels, so loading it ends the pause. The old players must not sound
    // even briefly on the way, hence the checks for p1 and p3.
    EXPECT_FALSE(board.controller.paused());
    EXPECT_TRUE(board.fake.steps.calls("p1.play").isEmpty());
    EXPECT_TRUE(board.fake.steps.calls("p3.play").isEmpty());
    EXPECT_TRUE(board.player(4).playing());
    EXPECT_TRUE(board.player(5).playing());

    // A silent mix leaves a paused board paused.
    waitForTask(board.controller.pauseAll());
    // Desk holds only wind at 0.0. Players 4 and 5 belonged to Night, so this one is 6.
    waitForTask(board.controller.loadMix("Desk"));
    EXPECT_TRUE(board.controller.paused());
    EXPECT_FALSE(board.player(6).playing());
}

// A slider of the old board moved just before the load: its request reaches a disposed
// player and is ignored, and its save writes the board as loaded.
TEST(LoadMix, AVolumeChangeOfTheOldBoardStillInFlightSavesTheNewBoard) {
    MixBoard board;
    // Stops the change after c1 has its new volume but before its player has taken it. The load
    // then replaces the board, and only after that is the change let go on to its save.
    auto volume = board.fake.steps.holdNext("p1.setVolume");
    auto change = board.controller.setChannelVolume("c1", 0.9);
    waitForTask(board.controller.loadMix("Night"));
    volume->release();
    waitForTask(std::move(change));
    // Two channels, not three: the late save encodes the board as it stands when it writes and
    // does not bring the old one back.
    EXPECT_EQ(board.savedBoard().size(), 2);
    EXPECT_EQ(board.fake.store().savedText(channelsKey),
              encodeChannelList(board.controller.channels()));
    EXPECT_FALSE(board.player(1).playing());
}

// A player that cannot be set up leaves its channel without one, as adding a channel
// does; the rest of the mix still plays, and the board as loaded is announced and saved.
TEST(LoadMix, APlayerThatCannotBeSetUpLeavesTheRestPlaying) {
    MixBoard board;
    board.fake.steps.failNext("p4.setSource", "cannot load sound");
    // The failure reaches the caller only after the remaining channels have been set up, as the
    // playing p5 shows.
    EXPECT_THROW(waitForTask(board.controller.loadMix("Night")), PlatformError);
    ASSERT_EQ(board.controller.channels().size(), 2u);
    EXPECT_TRUE(board.player(5).playing());
    EXPECT_EQ(board.notifications, 1);
    EXPECT_EQ(board.savedBoard().size(), 2);
    // Both channels have a volume above zero, but the one without a player does not count as
    // audible.
    EXPECT_EQ(board.controller.audibleChannels().size(), 1u);
}

// Two loads in a row: the first one's players, set up after the second took the board,
// are let go, and the board is the second mix.
TEST(LoadMix, ALaterLoadWins) {
    MixBoard board;
    // Stops the first load inside the set-up of p4. The second load then replaces the board and
    // creates p5 for wind. When p4 is released, the first load finds its board gone and must
    // dispose of the player it was preparing.
    auto source = board.fake.steps.holdNext("p4.setSource");
    auto first = board.controller.loadMix("Night");
    auto second = board.controller.loadMix("Desk");
    source->release();
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    ASSERT_EQ(board.controller.channels().size(), 1u);
    EXPECT_EQ(board.channel(0).soundId, "wind");
    QStringList live;
    // Looks at every player ever created, so one left behind by the first load would show up here
    // even though no channel refers to it.
    for (const auto& player : board.fake.players.created()) {
        if (!player->disposed()) {
            live.append(player->name());
        }
    }
    EXPECT_EQ(live, QStringList{"p5"});
    EXPECT_EQ(board.player(5).source(), "assets/audio/wind.wav");
    EXPECT_EQ(board.fake.store().savedText(channelsKey),
              encodeChannelList(board.controller.channels()));
}

} // namespace
} // namespace velkin
