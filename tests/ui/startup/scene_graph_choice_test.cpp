// Which renderer the program asks Qt Quick for, from what the machine offers.
#include "app/scene_graph_choice.h"

#include <gtest/gtest.h>

namespace velkin {
namespace {

struct Machine {
    const char* name;
    GraphicsFacts facts;
    SceneGraph expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Machine's namespace; a
// failing case then shows its name, not raw bytes.
void PrintTo(const Machine& machine, std::ostream* out) {
    *out << machine.name;
}

class SceneGraphChoice : public ::testing::TestWithParam<Machine> {};

TEST_P(SceneGraphChoice, SoftwareOnlyWhereOpenGlWouldBeDrawnByTheCpu) {
    EXPECT_EQ(chooseSceneGraph(GetParam().facts), GetParam().expected);
}

// On "xcb" the last flag matters beside the drivers: "i915" with false expects Software, "amdgpu"
// with true QtDefault, yet true with only "simpledrm" and "vgem" is Software again. On "wayland",
// "i915" is enough without the flag. Each name becomes part of a test's name, so it must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Machines, SceneGraphChoice,
    ::testing::Values(
        Machine{"xvfb_without_gpu", {"xcb", false, {}, false}, SceneGraph::Software},
        Machine{"xvfb_beside_a_gpu", {"xcb", false, {"i915"}, false}, SceneGraph::Software},
        Machine{"xorg_on_a_gpu", {"xcb", false, {"amdgpu"}, true}, SceneGraph::QtDefault},
        Machine{"xorg_with_nvidia_glx", {"xcb", false, {"nvidia"}, true}, SceneGraph::QtDefault},
        Machine{"xorg_on_a_display_only_driver",
                {"xcb", false, {"simpledrm", "vgem"}, true},
                SceneGraph::Software},
        Machine{"wayland_on_a_gpu", {"wayland", false, {"i915"}, false}, SceneGraph::QtDefault},
        Machine{
            "wayland_in_a_vm_without_3d", {"wayland-egl", false, {}, false}, SceneGraph::Software},
        Machine{"user_picked_a_renderer", {"xcb", true, {}, false}, SceneGraph::QtDefault},
        Machine{"offscreen", {"offscreen", false, {}, false}, SceneGraph::QtDefault}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkin
