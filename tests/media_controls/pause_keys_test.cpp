// The pause keys in a window of real controls: a key pauses or resumes the mix only when the
// focused control lets it pass.
#include "board_fixture.h"
#include "media_controls/pause_keys.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace velkin {
namespace {

using testing_support::Board;
using testing_support::savedBoard;

// The object names let the test find each control, and the alias lets it open the sheet from the
// root item. Clicks are counted on the root, since the button's handler adds to its parent.
const char* scene = R"(
import QtQuick
import QtQuick.Controls
Item {
    width: 400; height: 400
    property int clicks: 0
    property alias sheet: sheet
    Button { objectName: "button"; text: "Press"; onClicked: parent.clicks++ }
    Switch { objectName: "switch"; y: 50 }
    TextField { objectName: "field"; y: 100; width: 200 }
    Slider { objectName: "slider"; y: 150 }
    Popup {
        id: sheet
        modal: true
        y: 200; width: 200; height: 100
        TextField { objectName: "sheetField"; width: 150 }
    }
}
)";

struct KeyCase {
    const char* name;
    const char* focused; // objectName of the control with focus; "" for none
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    bool pauses;
    // What the focused control shows afterwards, when it takes the key itself.
    const char* controlProperty = nullptr;
    QVariant controlValue = {};
};

class PauseKeysInWindow : public testing::TestWithParam<KeyCase> {};

void sendKey(QQuickWindow& window, const KeyCase& c) {
    // A text field inserts the event's text, not its key code, so a space has to carry " "; the
    // other keys are sent without text.
    const QString text = c.key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, text, c.autoRepeat);
    QCoreApplication::sendEvent(&window, &press);
    // The release is needed as well as the press: a button clicks when the space bar comes up.
    // Both events are delivered before sendEvent returns, so the outcome can be checked right
    // away.
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, text, c.autoRepeat);
    QCoreApplication::sendEvent(&window, &release);
}

TEST_P(PauseKeysInWindow, ActOnlyOnAKeyNoControlTook) {
    const KeyCase& c = GetParam();
    Board board(savedBoard(2, "rain", 0.5));
    board.start();

    QQuickWindow window;
    window.resize(400, 400);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(scene, QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // Sets only the visual parent, so root still owns the item. Being declared after the window
    // and the engine, it is destroyed before them.
    root->setParentItem(window.contentItem());
    PauseKeys keys(board.controller, window);
    window.show();
    window.requestActivate();
    // Activation goes through the window system and takes time, so the test waits for it before
    // giving focus to a control.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QQuickItem* control = nullptr;
    // The sheet has to be open before its field can take the focus, as a closed popup does not
    // show its content.
    if (QString(c.focused) == "sheetField") {
        QMetaObject::invokeMethod(root->property("sheet").value<QObject*>(), "open");
    }
    if (*c.focused) {
        control = root->findChild<QQuickItem*>(c.focused);
        ASSERT_TRUE(control);
        control->forceActiveFocus();
        // Makes sure the key will really reach this control; otherwise a case that expects a pause
        // could pass with nothing focused.
        ASSERT_TRUE(control->hasActiveFocus());
    }

    sendKey(window, c);
    EXPECT_EQ(board.controller.paused(), c.pauses);
    // Counts the notifications as well as reading the state, so a key that pauses must notify
    // exactly once and a key that does not must stay silent.
    EXPECT_EQ(board.pauseNotifications, c.pauses ? 1 : 0);
    if (c.controlProperty) {
        // The click counter lives on the root item; the other properties belong to the focused
        // control.
        QObject* holder = QString(c.controlProperty) == "clicks" ? root.get() : control;
        EXPECT_EQ(holder->property(c.controlProperty), c.controlValue);
    }
}

// The board starts out playing, so even the play key is expected to pause it. A focused slider
// lets space through, while the button, the switch and the fields use it themselves. Media keys
// pass a text field and leave its text empty. Held-down repeats and Ctrl+Space pause nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PauseKeysInWindow,
    testing::Values(
        KeyCase{"SpaceWithNothingFocused", "", Qt::Key_Space, {}, false, true},
        KeyCase{"PlayKey", "", Qt::Key_MediaPlay, {}, false, true},
        KeyCase{"TogglePlayPauseKey", "", Qt::Key_MediaTogglePlayPause, {}, false, true},
        KeyCase{"PauseKey", "", Qt::Key_MediaPause, {}, false, true},
        KeyCase{"StopKey", "", Qt::Key_MediaStop, {}, false, true},
        KeyCase{"ControlSpace", "", Qt::Key_Space, Qt::ControlModifier, false, false},
        KeyCase{"SpaceHeldDownRepeats", "", Qt::Key_Space, {}, true, false},
        KeyCase{"PlayKeyHeldDownRepeats", "", Qt::Key_MediaPlay, {}, true, false},
        KeyCase{"AnotherKey", "", Qt::Key_A, {}, false, false},
        KeyCase{"SpaceOnAFocusedSlider", "slider", Qt::Key_Space, {}, false, true},
        KeyCase{
            "SpacePressesAFocusedButton", "button", Qt::Key_Space, {}, false, false, "clicks", 1},
        KeyCase{
            "SpaceFlipsAFocusedSwitch", "switch", Qt::Key_Space, {}, false, false, "checked", true},
        KeyCase{
            "SpaceTypesIntoAField", "field", Qt::Key_Space, {}, false, false, "text", QString(" ")},
        KeyCase{"PlayKeyInAField", "field", Qt::Key_MediaPlay, {}, false, true, "text", QString()},
        KeyCase{"SpaceTypesIntoASheetsField",
                "sheetField",
                Qt::Key_Space,
                {},
                false,
                false,
                "text",
                QString(" ")},
        KeyCase{"PlayKeyInAnOpenSheet", "sheetField", Qt::Key_MediaPlay, {}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PauseKeys, SpaceResumesWhatItPaused) {
    Board board(savedBoard(2, "rain", 0.5));
    board.start();
    QQuickWindow window;
    PauseKeys keys(board.controller, window);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Only the key, modifiers and repeat flag matter here, as sendKey() reads nothing else.
    const KeyCase space{"", "", Qt::Key_Space, {}, false, true};
    sendKey(window, space);
    EXPECT_TRUE(board.controller.paused());
    sendKey(window, space);
    EXPECT_FALSE(board.controller.paused());
    // Looks at a player too, so that a cleared paused flag alone is not enough to pass.
    EXPECT_TRUE(board.player(1).playing());
}

} // namespace
} // namespace velkin
