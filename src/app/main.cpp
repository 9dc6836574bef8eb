#include <QGuiApplication>
#include <QQuickWindow>

// Placeholder until the board screen exists.
int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.setTitle("Velkin Mixer");
    window.resize(420, 860);
    window.show();
    return app.exec();
}
