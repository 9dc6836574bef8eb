// The window's size in the preferences store: what a saved value gives back at start, and
// when a size is saved.
#include "fake_preferences_store.h"
#include "ui/models/window_size_memory.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace velkin;

Q_DECLARE_METATYPE(std::optional<QSize>)

class WindowSizeMemoryTest : public QObject {
    Q_OBJECT

  private slots:
    void savedSize_data();
    void savedSize();
    void startSize_data();
    void startSize();
    void savesOnceTheSizeSettles();
    void savesNothingWhileMaximised();
    void leavesTheSavedSizeAlone();
    void closingSavesAPendingSize();
};

namespace {

const QString key = WindowSizeMemory::key;

// A shown window of `size` whose sizes `memory` follows from now on.
struct FollowedWindow {
    FakeSteps steps;
    FakePreferencesStore store;
    WindowSizeMemory memory;
    QQuickWindow window;

    FollowedWindow(QSize size, StoredValues values = {})
        : store(steps, std::move(values)), memory(store) {
        window.resize(size);
        window.show();
        memory.follow(&window);
    }

    QStringList writes() const { return steps.calls(QStringLiteral("store.write")); }

    // Resizes and waits until the window has announced its new size (it reports the size
    // asked for at once, and announces it when the platform has taken it).
    bool resizeTo(QSize size) {
        QSignalSpy widths(&window, &QWindow::widthChanged);
        QSignalSpy heights(&window, &QWindow::heightChanged);
        window.resize(size);
        return QTest::qWaitFor(
            [&] { return window.size() == size && (!widths.isEmpty() || !heights.isEmpty()); });
    }

    // Longer than the window must rest before its size is saved.
    static void waitPastSettling() { QTest::qWait(WindowSizeMemory::settleMs + 300); }
};

QString sizeText(int width, int height) {
    return QStringLiteral(R"({"height":%1,"width":%2})").arg(height).arg(width);
}

} // namespace

void WindowSizeMemoryTest::savedSize_data() {
    QTest::addColumn<QVariant>("stored"); // a text, an integer, or nothing
    QTest::addColumn<std::optional<QSize>>("expected");

    const std::optional<QSize> none;
    QTest::newRow("nothing saved") << QVariant() << none;
    QTest::newRow("a saved size") << QVariant(sizeText(700, 900)) << std::optional(QSize(700, 900));
    // The screen's free area is 1920 × 1080, with room kept for the window's title bar.
    QTest::newRow("larger than the screen")
        << QVariant(sizeText(2500, 3000)) << std::optional(QSize(1920, 1032));
    QTest::newRow("wider than the screen")
        << QVariant(sizeText(2500, 900)) << std::optional(QSize(1920, 900));
    QTest::newRow("higher than the screen with its frame")
        << QVariant(sizeText(700, 1050)) << std::optional(QSize(700, 1032));
    QTest::newRow("members in another order")
        << QVariant(QStringLiteral(R"({"width":700,"height":900})"))
        << std::optional(QSize(700, 900));
    QTest::newRow("not JSON") << QVariant(QStringLiteral("700x900")) << none;
    QTest::newRow("not an object") << QVariant(QStringLiteral("[700,900]")) << none;
    QTest::newRow("no height") << QVariant(QStringLiteral(R"({"width":700})")) << none;
    QTest::newRow("zero wide") << QVariant(sizeText(0, 900)) << none;
    QTest::newRow("negative") << QVariant(sizeText(-700, 900)) << none;
    QTest::newRow("fractional") << QVariant(QStringLiteral(R"({"height":900,"width":700.5})"))
                                << none;
    QTest::newRow("sides as texts")
        << QVariant(QStringLiteral(R"({"height":"900","width":"700"})")) << none;
    QTest::newRow("absurdly large") << QVariant(sizeText(1000000000, 900)) << none;
    // Beyond any integer: it must be refused before it is converted to one.
    QTest::newRow("beyond an integer")
        << QVariant(QStringLiteral(R"({"height":900,"width":1e19})")) << none;
    QTest::newRow("beyond an integer, negative")
        << QVariant(QStringLiteral(R"({"height":-1e300,"width":700})")) << none;
    QTest::newRow("an integer under the key") << QVariant(qint64(700)) << none;
}

void WindowSizeMemoryTest::savedSize() {
    QFETCH(QVariant, stored);
    QFETCH(std::optional<QSize>, expected);

    StoredValues values;
    if (stored.typeId() == QMetaType::QString) {
        values[key] = stored.toString();
    } else if (stored.isValid()) {
        values[key] = std::int64_t(stored.toLongLong());
    }
    FakeSteps steps;
    FakePreferencesStore store(steps, values);
    WindowSizeMemory memory(store);

    QCOMPARE(memory.savedSize(QSize(1920, 1080)), expected);
    QCOMPARE(steps.calls(QStringLiteral("store.write")), QStringList());
}

void WindowSizeMemoryTest::startSize_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("first start, a large screen")
        << QString() << QSize(1920, 1040) << QSize(420, 860);
    QTest::newRow("first start, no screen known") << QString() << QSize() << QSize(420, 860);
    // A 1366 × 768 laptop under a 32-high panel: the whole window and its title bar fit, in
    // the same portrait shape, but no narrower than the window goes.
    QTest::newRow("first start, 1366 x 768") << QString() << QSize(1366, 736) << QSize(360, 688);
    QTest::newRow("first start, 1280 x 800") << QString() << QSize(1280, 773) << QSize(360, 725);
    QTest::newRow("first start, 1600 x 900") << QString() << QSize(1600, 868) << QSize(400, 820);
    QTest::newRow("first start, a screen lower than the window goes")
        << QString() << QSize(800, 400) << QSize(360, 480);
    QTest::newRow("first start, just tall enough")
        << QString() << QSize(800, 908) << QSize(420, 860);
    QTest::newRow("a saved size") << sizeText(500, 600) << QSize(1366, 736) << QSize(500, 600);
    QTest::newRow("a saved size too high for the screen")
        << sizeText(700, 900) << QSize(1366, 736) << QSize(700, 688);
    QTest::newRow("a damaged saved size")
        << QStringLiteral("{") << QSize(1366, 736) << QSize(360, 688);
}

void WindowSizeMemoryTest::startSize() {
    QFETCH(QString, stored);
    QFETCH(QSize, available);
    QFETCH(QSize, expected);

    StoredValues values;
    if (!stored.isNull()) {
        values[key] = stored;
    }
    FakeSteps steps;
    FakePreferencesStore store(steps, values);
    const WindowSizeMemory memory(store);
    QCOMPARE(memory.startSize(available), expected);
}

void WindowSizeMemoryTest::savesOnceTheSizeSettles() {
    FollowedWindow followed(QSize(420, 860));
    // A drag of the window's corner: many sizes in a row, saved once it stops.
    for (int step = 1; step <= 5; ++step) {
        QVERIFY(followed.resizeTo(QSize(420 + 40 * step, 860 - 20 * step)));
    }
    QCOMPARE(followed.writes(), QStringList());
    QTRY_COMPARE(followed.writes().size(), 1);
    FollowedWindow::waitPastSettling();
    QCOMPARE(followed.writes(),
             QStringList{"store.writeText(velkin_window_size_json, " + sizeText(620, 760) + ")"});
    QCOMPARE(followed.store.savedText(key), sizeText(620, 760));
}

void WindowSizeMemoryTest::savesNothingWhileMaximised() {
    FollowedWindow followed(QSize(420, 860));
    followed.window.showMaximized();
    QTRY_VERIFY(followed.window.size() != QSize(420, 860));
    FollowedWindow::waitPastSettling();
    QCOMPARE(followed.writes(), QStringList());
}

void WindowSizeMemoryTest::leavesTheSavedSizeAlone() {
    // Back at the saved size before it settled: nothing to write.
    FollowedWindow followed(QSize(600, 700), {{key, sizeText(600, 700)}});
    QVERIFY(followed.resizeTo(QSize(650, 700)));
    QVERIFY(followed.resizeTo(QSize(600, 700)));
    FollowedWindow::waitPastSettling();
    QCOMPARE(followed.writes(), QStringList());
}

void WindowSizeMemoryTest::closingSavesAPendingSize() {
    FollowedWindow followed(QSize(420, 860));
    QVERIFY(followed.resizeTo(QSize(500, 600)));
    followed.window.close();
    QCOMPARE(followed.writes().size(), 1);
    QCOMPARE(followed.store.savedText(key), sizeText(500, 600));
}

QTEST_MAIN(WindowSizeMemoryTest)
#include "window_size_memory_test.moc"
