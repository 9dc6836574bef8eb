import QtQuick
import QtTest
import Velkin
import Velkin.Controls
import Velkin.Testing

Item {
    id: scene
    width: 400
    height: 400

    Component {
        id: glyphComponent
        Glyph {}
    }
    Component {
        id: buttonComponent
        M3IconButton {
            iconName: "add_circle_outline"
        }
    }
    AccessibilityProbe {
        id: accessibility
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function test_fonts() {
            compare(Theme.textFont, "Roboto")
            // Our own names: no system copy of the icon fonts can stand in for the ones the
            // program carries.
            compare(Theme.iconFont, "Velkin Icons")
            compare(Theme.iconOutlinedFont, "Velkin Icons Outlined")
        }

        // Each name must come out as one glyph through the font's ligatures; a missing font
        // or ligature shows the name as letters, many times wider than one glyph.
        function test_glyph_is_one_ligature_data() {
            return [
                { tag: "palette outlined", name: "palette", style: "outlined" },
                { tag: "library_music outlined", name: "library_music", style: "outlined" },
                { tag: "waves outlined", name: "waves", style: "outlined" },
                { tag: "add_circle_outline", name: "add_circle_outline", style: "filled" },
                { tag: "remove_circle_outline", name: "remove_circle_outline", style: "filled" },
                { tag: "water_drop", name: "water_drop", style: "filled" },
                { tag: "thunderstorm", name: "thunderstorm", style: "filled" },
                { tag: "forest", name: "forest", style: "filled" },
                { tag: "local_fire_department", name: "local_fire_department", style: "filled" },
            ]
        }

        function test_glyph_is_one_ligature(data) {
            const glyph = createTemporaryObject(glyphComponent, scene,
                                                { name: data.name, glyphStyle: data.style,
                                                  size: 24 })
            const text = findChild(glyph, "fontGlyph")
            verify(text.visible)
            verify(text.contentWidth > 12 && text.contentWidth <= 26, text.contentWidth)
        }

        function test_bird_is_drawn_not_typed() {
            const glyph = createTemporaryObject(glyphComponent, scene,
                                                { name: "bird", glyphStyle: "vector", size: 22 })
            verify(!findChild(glyph, "fontGlyph").visible)
            compare(glyph.width, 22)
            waitForRendering(glyph)
            const image = grabImage(glyph)
            let painted = 0
            for (let x = 0; x < 22; ++x)
                for (let y = 0; y < 22; ++y)
                    if (image.pixel(x, y).a > 0.5)
                        ++painted
            verify(painted > 22 * 22 / 8, painted)
        }

        function test_icon_button_action_data() {
            return [
                { tag: "with an action", withAction: true },
                { tag: "without an action", withAction: false },
            ]
        }

        function test_icon_button_action(data) {
            let presses = 0
            const button = createTemporaryObject(buttonComponent, scene, {
                tooltip: "Add channel",
                pressAction: data.withAction ? function() { ++presses } : null
            })
            compare(button.enabled, data.withAction)
            compare(accessibility.name(button), "Add channel")
            mouseClick(button, button.width / 2, button.height / 2)
            compare(presses, data.withAction ? 1 : 0)
            accessibility.press(button)
            compare(presses, data.withAction ? 2 : 0)
            const glyph = findChild(button, "buttonGlyph")
            compare(glyph.color, data.withAction ? button.iconColor : button.disabledIconColor)
        }
    }
}
