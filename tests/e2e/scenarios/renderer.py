"""Without a GPU (as under Xvfb) the program draws with Qt Quick's software renderer and never
loads an OpenGL driver; Qt's own variables still pick either renderer."""

from driver import Sandbox, check, wait_for
from scenarios import scenario

# What any Mesa OpenGL context maps: the GLX vendor library and the driver behind it.
OPENGL_DRIVERS = ("libGLX_mesa", "swrast_dri", "libgallium", "libLLVM")
# Qt's scene graph says when it has drawn a frame, whichever renderer drew it.
FRAME_LOG = {"QSG_RENDER_TIMING": "1", "QT_LOGGING_RULES": "qt.scenegraph.time.renderloop=true"}


def opengl_drivers(pid):
    with open(f"/proc/{pid}/maps") as f:
        maps = f.read()
    return sorted({name for name in OPENGL_DRIVERS if name in maps})


@scenario
def renderer_choice(binary, keep):
    runs = [
        ("by default", {}, False),
        ("QSG_RHI_BACKEND=opengl", {"QSG_RHI_BACKEND": "opengl"}, True),
        ("QT_QUICK_BACKEND=software", {"QT_QUICK_BACKEND": "software"}, False),
    ]
    with Sandbox(binary, keep) as sandbox:
        for label, env, expect_opengl in runs:
            app = sandbox.start(audio_driver="dummy", extra_env=dict(FRAME_LOG, **env))
            app.wait_window()
            wait_for(f"a frame drawn {label}", lambda: "frame rendered" in app.stderr().lower(), 30.0)
            drivers = opengl_drivers(app.pid)
            if expect_opengl:
                check(drivers != [], f"{label}: no OpenGL driver mapped")
            else:
                check(drivers == [], f"{label}: OpenGL drivers mapped: {drivers}")
            app.kill()
