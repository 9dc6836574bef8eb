import QtQuick
import Velkin.Controls
import QtQuick.Templates as T

// Material 3 continuous slider, vertical by default (minimum at the bottom), with per-use
// overrides for its track, thumb and halo.
//
// It shows `modelValue` and never moves itself: every value the user sets — by dragging,
// tapping the track, the arrow keys or an assistive technology's value interface — is
// reported through valueRequested() and the thumb returns to `modelValue` until the owner
// changes it. (Assistive technologies set `value` directly, without moved(), so listening
// to moved() alone would ignore them.)
T.Slider {
    id: control

    property real modelValue: 0
    signal valueRequested(real value)

    property real trackHeight: 4
    property real thumbRadius: 10
    property real haloRadius: 20
    property color activeTrackColor: Theme.primary
    property color inactiveTrackColor: Theme.surfaceContainerHighest
    property color thumbColor: Theme.primary
    property color haloColor: Qt.rgba(activeTrackColor.r, activeTrackColor.g,
                                      activeTrackColor.b, 0.12)

    property bool _syncing: false
    // What was last reported, until the owner answers: a tap reports its value on press and
    // again on release, and the thumb has not moved in between.
    property real _pending: NaN

    // Clamped here, not by the slider: it clamps only once complete, and a later clamp
    // of its own would look like a change by the user.
    function _showModelValue() {
        _syncing = true
        value = Math.min(Math.max(modelValue, Math.min(from, to)), Math.max(from, to))
        _syncing = false
    }

    orientation: Qt.Vertical
    from: 0
    to: 1
    stepSize: 0
    snapMode: T.Slider.NoSnap
    live: true
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    readonly property real _ends: Math.max(thumbRadius, haloRadius)
    topPadding: horizontal ? 0 : _ends
    bottomPadding: horizontal ? 0 : _ends
    leftPadding: horizontal ? _ends : 0
    rightPadding: horizontal ? _ends : 0

    implicitWidth: horizontal ? 200 : 2 * _ends
    implicitHeight: horizontal ? 2 * _ends : 200

    onModelValueChanged: {
        _pending = NaN
        _showModelValue()
    }
    Component.onCompleted: _showModelValue()
    onValueChanged: {
        if (_syncing)
            return
        const requested = value
        _showModelValue()
        if (requested === _pending)
            return
        _pending = requested
        valueRequested(requested)
    }

    Accessible.role: Accessible.Slider

    // Centre of the thumb along the track, in the slider's coordinates.
    readonly property real _thumbAlong: horizontal
        ? leftPadding + visualPosition * availableWidth
        : topPadding + visualPosition * availableHeight

    background: Item {
        implicitWidth: control.implicitWidth
        implicitHeight: control.implicitHeight

        // From the thumb to the maximum.
        Rectangle {
            objectName: "inactiveTrack"
            color: control.inactiveTrackColor
            radius: control.trackHeight / 2
            x: control.horizontal ? control._thumbAlong : (parent.width - width) / 2
            y: control.horizontal ? (parent.height - height) / 2 : control.topPadding
            width: control.horizontal ? control.leftPadding + control.availableWidth - x
                                      : control.trackHeight
            height: control.horizontal ? control.trackHeight : control._thumbAlong - y
        }
        // From the minimum to the thumb.
        Rectangle {
            objectName: "activeTrack"
            color: control.activeTrackColor
            radius: control.trackHeight / 2
            x: control.horizontal ? control.leftPadding : (parent.width - width) / 2
            y: control.horizontal ? (parent.height - height) / 2 : control._thumbAlong
            width: control.horizontal ? control._thumbAlong - x : control.trackHeight
            height: control.horizontal ? control.trackHeight
                                       : control.topPadding + control.availableHeight - y
        }
    }

    handle: Item {
        objectName: "thumb"
        width: 2 * control.haloRadius
        height: 2 * control.haloRadius
        x: control.horizontal ? control._thumbAlong - width / 2 : (control.width - width) / 2
        y: control.horizontal ? (control.height - height) / 2 : control._thumbAlong - height / 2

        Rectangle {
            objectName: "halo"
            anchors.fill: parent
            radius: width / 2
            color: control.haloColor
            visible: control.pressed || control.hovered || control.visualFocus
        }
        Rectangle {
            anchors.centerIn: parent
            width: 2 * control.thumbRadius
            height: width
            radius: width / 2
            color: control.thumbColor

            FocusRing {
                objectName: "focusRing"
                shapeRadius: control.thumbRadius
                visible: control.visualFocus
            }
        }
    }
}
