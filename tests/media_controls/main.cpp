#include <QGuiApplication>
#include <QQuickStyle>
#include <gtest/gtest.h>

// The pause keys need a window, and the bus and the tasks an event loop.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
