// The list models change their rows by inserting and removing runs, never by a reset, so
// views keep the delegates of sounds that stay. Each case moves a model from one query to
// another and checks the rows against a model built directly for the second query.

#include "fake_platform.h"
#include "library_model.h"
#include "ondrel_controller.h"
#include "picker_model.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace velkin {
namespace {

QStringList rowIds(const PresetListModel& model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.soundIdAt(row);
    }
    return ids;
}

} // namespace

class PresetListModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        _platform = std::make_unique<FakePlatform>();
        _controller = std::make_unique<OndrelController>(_platform->platform());
        QCoro::waitFor(_controller->init());
    }

    void cleanup() {
        _controller->dispose();
        _controller.reset();
        _platform.reset();
    }

    void queryChange_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("all to a few") << ""
                                      << "rain";
        QTest::newRow("a few to all") << "rain"
                                      << "";
        QTest::newRow("some leave, some come") << "wind"
                                               << "soft";
        QTest::newRow("interleaved") << "ocean"
                                     << "_";
        QTest::newRow("disjoint") << "flac"
                                  << "ogg";
        QTest::newRow("none to all") << "zzz"
                                     << "";
        QTest::newRow("all to none") << ""
                                     << "zzz";
        QTest::newRow("first and last change") << "cave"
                                               << "wind";
    }

    void queryChange() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        LibraryModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setController(_controller.get());
        model.setQuery(from);

        QMap<QString, QPersistentModelIndex> before;
        for (int row = 0; row < model.rowCount(); ++row) {
            before.insert(model.soundIdAt(row), QPersistentModelIndex(model.index(row)));
        }
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &PresetListModel::countChanged);

        model.setQuery(to);

        LibraryModel direct;
        direct.setController(_controller.get());
        direct.setQuery(to);
        QCOMPARE(rowIds(model), rowIds(direct));
        QCOMPARE(model.count(), direct.count());
        QCOMPARE(counts.size(), before.size() == direct.count() ? 0 : 1);
        QCOMPARE(resets.size(), 0);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const bool stays = rowIds(direct).contains(it.key());
            QCOMPARE(it.value().isValid(), stays);
            if (stays) {
                QCOMPARE(model.soundIdAt(it.value().row()), it.key());
            }
        }
    }

    // A change notification updates the switched-on state of kept rows as well.
    void notificationUpdatesKeptRows() {
        LibraryModel library;
        PickerModel picker;
        QAbstractItemModelTester libraryTester(
            &library, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester pickerTester(
            &picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
        library.setController(_controller.get());
        picker.setController(_controller.get());
        library.setQuery(QStringLiteral("fire"));
        picker.setQuery(QStringLiteral("fire"));
        QSignalSpy dataChanges(&library, &QAbstractItemModel::dataChanged);

        QCoro::waitFor(_controller->setSoundEnabled(QStringLiteral("fire"), false));

        QCOMPARE(rowIds(library), QStringList({"fire", "fire_snap"}));
        QCOMPARE(library.data(library.index(0), PresetListModel::EnabledRole).toBool(), false);
        QCOMPARE(library.data(library.index(1), PresetListModel::EnabledRole).toBool(), true);
        QVERIFY(!dataChanges.isEmpty());
        QCOMPARE(rowIds(picker), QStringList({"fire_snap"}));
    }

    // Without a controller there is nothing to list, and dropping it empties the list.
    void controllerGoneEmptiesTheList() {
        PickerModel picker;
        QCOMPARE(picker.count(), 0);
        picker.setController(_controller.get());
        QCOMPARE(picker.count(), 21);
        picker.setController(nullptr);
        QCOMPARE(picker.count(), 0);
    }

  private:
    std::unique_ptr<FakePlatform> _platform;
    std::unique_ptr<OndrelController> _controller;
};

} // namespace velkin

QTEST_GUILESS_MAIN(velkin::PresetListModelTest)
#include "preset_list_model_test.moc"
