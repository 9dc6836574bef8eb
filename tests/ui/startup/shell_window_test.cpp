// What the program takes for its window once the shell is loaded: the first root object when
// it is a window, and nothing (so that the start ends with a message) otherwise.
#include "app/shell_window.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

class ShellWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void isTheFirstRootWhenAWindow_data();
    void isTheFirstRootWhenAWindow();
};

void ShellWindowTest::isTheFirstRootWhenAWindow_data() {
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<int>("window");

    QTest::newRow("nothing loaded") << QStringList{} << -1;
    QTest::newRow("a window") << QStringList{"window"} << 0;
    QTest::newRow("an item, not a window") << QStringList{"item"} << -1;
    QTest::newRow("a plain object") << QStringList{"object"} << -1;
    QTest::newRow("a window after an item") << QStringList{"item", "window"} << -1;
}

void ShellWindowTest::isTheFirstRootWhenAWindow() {
    QFETCH(QStringList, roots);
    QFETCH(int, window);
    std::vector<std::unique_ptr<QObject>> made;
    QList<QObject*> rootObjects;
    for (const QString& kind : roots) {
        if (kind == "window") {
            made.push_back(std::make_unique<QQuickWindow>());
        } else if (kind == "item") {
            made.push_back(std::make_unique<QQuickItem>());
        } else {
            made.push_back(std::make_unique<QObject>());
        }
        rootObjects.append(made.back().get());
    }
    QObject* expected = window < 0 ? nullptr : rootObjects.at(window);
    QCOMPARE(static_cast<QObject*>(velkin::shellWindow(rootObjects)), expected);
}

QTEST_MAIN(ShellWindowTest)
#include "shell_window_test.moc"
