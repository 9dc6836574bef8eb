#pragma once

#include <string>
#include <vector>

namespace velkin {

// What the machine offers for drawing, found without loading any OpenGL.
struct GraphicsFacts {
    // Qt's platform plugin: "xcb", "wayland", "offscreen", ...
    std::string platform;
    // QT_QUICK_BACKEND or QSG_RHI_BACKEND is set: Qt's own way to pick a renderer.
    bool rendererChosenByUser = false;
    // The kernel drivers behind the render nodes that can draw in 3D.
    std::vector<std::string> renderNodeDrivers;
    // On X11: whether the X server lets clients render directly on a GPU (DRI2/DRI3, or
    // NVIDIA's own GLX). Xvfb and most VNC servers do not.
    bool xServerRendersDirectly = false;
};

enum class SceneGraph {
    QtDefault, // OpenGL through Qt's own choice
    Software,  // Qt Quick's software renderer
};

// Where OpenGL could only be drawn by the CPU (llvmpipe, softpipe), Qt Quick's software
// renderer draws the same screens for a fraction of the memory and start-up time: the
// software OpenGL stack alone maps some 65-90 MiB. A renderer the user picked always wins.
SceneGraph chooseSceneGraph(const GraphicsFacts& facts);

// Looks at the machine: sysfs, one ioctl per virtio GPU, and the X server's extension list
// over the connection Qt already has. Needs the QGuiApplication.
GraphicsFacts gatherGraphicsFacts();

// Before the first window: picks the renderer for every Qt Quick window of the program.
void useSceneGraph(SceneGraph choice);

} // namespace velkin
