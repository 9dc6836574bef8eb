#include "controller_on_file_store.h"
#include "saved_settings.h"
#include "store_fixture.h"

namespace velkin {
namespace {

using testing_support::StoreFolder;

TEST(ControllerWithStore, ABoardComesBackAfterARestart) {
    StoreFolder folder;
    QString savedBoard;
    {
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

} // namespace
} // namespace velkin
