/*
 * Checks the status, title and track id that summarizeMix gives for boards written as saved JSON
 * text. Each table row runs through one parameterised test, which starts a board from the text,
 * pauses it if asked, and compares all three parts. The rows expect volumes of 0.0 and 0.001 to
 * count as silent and 0.01 as audible. A board with nothing audible is expected to be stopped,
 * even after a pause.
 */
#include "board_fixture.h"
#include "media_controls/mix_summary.h"

namespace velkin {
namespace {

using testing_support::Board;

struct SummaryCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* board;
    bool paused;
    MixSummary::Status status;
    const char* title;
    const char* trackId;
};

class Summary : public testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, NamesTheAudibleSoundsOnceInBoardOrder) {
    const SummaryCase& c = GetParam();
    Board board(StoredValues{{channelsKey, QString::fromUtf8(c.board)}});
    board.start();
    // Waits for the task to end, so that the summary is taken from a board that has finished
    // pausing.
    if (c.paused) {
        waitForTask(board.controller.pauseAll());
    }
    const MixSummary summary = summarizeMix(board.controller);
    EXPECT_EQ(statusText(summary.status), statusText(c.status));
    // The expected titles contain the non-ASCII separator "·", hence the UTF-8 decoding.
    EXPECT_EQ(summary.title, QString::fromUtf8(c.title));
    EXPECT_EQ(summary.trackId, QString::fromUtf8(c.trackId));
}

using S = MixSummary::Status;

// In the Playing row the volumes 0.5, 0.0, 0.01 and 1.0 leave out only ocean, so both the title
// and the path name wind, rain and fire, in that order.
INSTANTIATE_TEST_SUITE_P(
    Table, Summary,
    testing::Values(SummaryCase{"AllSilent",
                                R"([{"id":"a","soundId":"wind","volume":0.0},)"
                                R"({"id":"b","soundId":"rain","volume":0.001}])",
                                false, S::Stopped, "", ""},
                    SummaryCase{"AllSilentAndPaused",
                                R"([{"id":"a","soundId":"wind","volume":0.0}])", true, S::Stopped,
                                "", ""},
                    SummaryCase{"EmptyBoard", "[]", false, S::Stopped, "", ""},
                    SummaryCase{"Playing",
                                R"([{"id":"a","soundId":"wind","volume":0.5},)"
                                R"({"id":"b","soundId":"ocean","volume":0.0},)"
                                R"({"id":"c","soundId":"rain","volume":0.01},)"
                                R"({"id":"d","soundId":"fire","volume":1.0}])",
                                false, S::Playing, "Wind · Rain · Fire crackle",
                                "/org/velkin_mixer/mix/wind/rain/fire"},
                    SummaryCase{"Paused", R"([{"id":"a","soundId":"rain_heavy","volume":0.5}])",
                                true, S::Paused, "Heavy rain", "/org/velkin_mixer/mix/rain_heavy"},
                    SummaryCase{"ASoundOnTwoChannelsIsNamedOnce",
                                R"([{"id":"a","soundId":"rain","volume":0.5},)"
                                R"({"id":"b","soundId":"birds","volume":0.2},)"
                                R"({"id":"c","soundId":"rain","volume":0.7}])",
                                false, S::Playing, "Rain · Birdsong loop",
                                "/org/velkin_mixer/mix/rain/birds"},
                    // Such a channel plays the first catalog sound, and that is what it is called.
                    SummaryCase{"AnUnknownSoundIsTheOneThatPlays",
                                R"([{"id":"a","soundId":"harp/../x","volume":0.5},)"
                                R"({"id":"b","soundId":"wind","volume":0.5}])",
                                false, S::Playing, "Wind", "/org/velkin_mixer/mix/wind"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkin
