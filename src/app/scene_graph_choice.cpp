/*
 * Decides whether Qt Quick draws through Qt's default or its software renderer. Gathering reads
 * the platform name, the environment, sysfs and the X server into a GraphicsFacts; choosing is a
 * pure function of those facts, so it can run on made-up ones; applying sets the graphics API. The
 * three steps run in that order, before the first window exists.
 */
#include "app/scene_graph_choice.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <unistd.h>
#include <virtgpu_drm.h>
#include <xcb/xcb.h>

namespace velkin {

namespace {

// Drivers that expose a render node but draw nothing themselves: Mesa falls back to its
// software rasteriser on them.
constexpr std::array kSoftwareOnlyDrivers{"vgem",       "vkms", "simpledrm", "bochs-drm", "bochs",
                                          "cirrus",     "qxl",  "udl",       "ast",       "mgag200",
                                          "hyperv_drm", "gud",  "ofdrm"};

// A driver not in the list counts as a GPU, so new hardware gets Qt's default.
bool isGpuDriver(const std::string& driver) {
    return std::none_of(kSoftwareOnlyDrivers.begin(), kSoftwareOnlyDrivers.end(),
                        [&](const char* software) { return driver == software; });
}

bool isWayland(const std::string& platform) {
    // A prefix match, so "wayland-egl" counts as well as "wayland".
    return platform.rfind("wayland", 0) == 0;
}

// A virtio GPU draws in 3D only when the host passes it through (virgl).
bool virtioGpuDraws3d(const std::filesystem::path& node) {
    // A node this user cannot open is of no use for drawing either, so it counts as no 3D.
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The ioctl writes its answer through the pointer in param.value, so this must outlive the
    // call.
    int features = 0;
    drm_virtgpu_getparam param{};
    param.param = VIRTGPU_PARAM_3D_FEATURES;
    param.value = reinterpret_cast<std::uintptr_t>(&features);
    const bool ok = ::ioctl(fd, DRM_IOCTL_VIRTGPU_GETPARAM, &param) == 0;
    ::close(fd);
    return ok && features != 0;
}

// With no /sys/class/drm the error is set and the loop runs zero times, which gives an empty list.
std::vector<std::string> renderNodeDrivers() {
    std::vector<std::string> drivers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) != 0) {
            continue;
        }
        // The link's last part names the driver: a target ending in "drivers/i915" gives "i915".
        const auto driver = std::filesystem::read_symlink(entry.path() / "device" / "driver", error)
                                .filename()
                                .string();
        if (error || driver.empty()) {
            continue;
        }
        if (driver == "virtio_gpu" && !virtioGpuDraws3d(std::filesystem::path("/dev/dri") / name)) {
            continue;
        }
        drivers.push_back(driver);
    }
    return drivers;
}

bool xServerHasExtension(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
    const bool present = reply != nullptr && reply->present != 0;
    // The caller owns an xcb reply; a failed query gives null, which free accepts.
    std::free(reply);
    return present;
}

bool xServerRendersDirectly() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    return xServerHasExtension(x11->connection(), "DRI3") ||
           xServerHasExtension(x11->connection(), "DRI2") ||
           xServerHasExtension(x11->connection(), "NV-GLX");
}

} // namespace

SceneGraph chooseSceneGraph(const GraphicsFacts& facts) {
    // Only where the program knows how OpenGL would be reached; elsewhere (offscreen, eglfs,
    // ...) Qt knows best.
    const bool x11 = facts.platform == "xcb";
    if (facts.rendererChosenByUser || !(x11 || isWayland(facts.platform))) {
        return SceneGraph::QtDefault;
    }
    // One GPU among the nodes is enough: "vkms" with "i915" gives true, an empty list false.
    const bool gpu =
        std::any_of(facts.renderNodeDrivers.begin(), facts.renderNodeDrivers.end(), isGpuDriver);
    // X11 needs both the server and a GPU: "xcb" with "amdgpu" but no direct rendering gives
    // Software, while "wayland" with "amdgpu" gives QtDefault.
    const bool reachable = x11 ? facts.xServerRendersDirectly && gpu : gpu;
    return reachable ? SceneGraph::QtDefault : SceneGraph::Software;
}

GraphicsFacts gatherGraphicsFacts() {
    GraphicsFacts facts;
    facts.platform = QGuiApplication::platformName().toStdString();
    facts.rendererChosenByUser = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
                                 qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    // chooseSceneGraph settles on QtDefault from this flag alone, so the probes are skipped and
    // their fields stay at their defaults.
    if (facts.rendererChosenByUser) {
        return facts;
    }
    facts.renderNodeDrivers = renderNodeDrivers();
    if (facts.platform == "xcb") {
        facts.xServerRendersDirectly = xServerRendersDirectly();
    }
    return facts;
}

void useSceneGraph(SceneGraph choice) {
    if (choice == SceneGraph::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

} // namespace velkin
