// The two list models: what each lists for a search, and how their rows change. A search
// is the same fold-and-match for both lists; the picker looks at labels and ids of the
// switched-on sounds, the library also at file names, switched off or not. The sheets'
// and the whole program's tests type one search each, to show the views use these lists.
//
// Rows change by inserting and removing runs, never by a reset, so views keep the delegates
// of sounds that stay.

#include "controller/ondrel_controller.h"
#include "fake_platform.h"
#include "ui/models/library_model.h"
#include "ui/models/picker_model.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace velkin {
namespace {

QStringList catalogIds() {
    QStringList ids;
    for (const SoundPreset& preset : soundCatalog) {
        ids << QString::fromUtf8(preset.id.data(), static_cast<qsizetype>(preset.id.size()));
    }
    return ids;
}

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
        platform_ = std::make_unique<FakePlatform>();
        controller_ = std::make_unique<OndrelController>(platform_->platform());
        QCoro::waitFor(controller_->init());
    }

    void cleanup() {
        controller_->dispose();
        controller_.reset();
        platform_.reset();
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("switchedOff");
        QTest::addColumn<QStringList>("picker");
        QTest::addColumn<QStringList>("library");
        const QStringList all = catalogIds();
        const QStringList rain{"rain", "rain_soft", "rain_medium", "rain_heavy"};
        QStringList allButWind = all;
        allButWind.removeOne("wind");

        QTest::newRow("empty") << "" << QStringList() << all << all;
        QTest::newRow("white space only") << " \t " << QStringList{"wind"} << allButWind << all;
        QTest::newRow("trimmed, any case") << "  RAIN " << QStringList() << rain << rain;
        QTest::newRow("switched off") << "  RAIN " << QStringList{"rain"} << rain.mid(1) << rain;
        QTest::newRow("every sound switched off") << "" << all << QStringList() << all;
        QTest::newRow("id prefix")
            << "wind_" << QStringList()
            << QStringList{"wind_gust", "wind_howl", "wind_draft", "wind_soft"}
            << QStringList{"wind_gust", "wind_howl", "wind_draft", "wind_soft"};
        // "Soft wind" by its label, "Light rain" by its id.
        QTest::newRow("label or id")
            << "soft" << QStringList() << QStringList{"wind_soft", "rain_soft"}
            << QStringList{"wind_soft", "rain_soft"};
        // Three oceans show a "waves" glyph: glyph names are not searched.
        QTest::newRow("label only")
            << "waves" << QStringList() << QStringList{"ocean_shore"} << QStringList{"ocean_shore"};
        QTest::newRow("file name only")
            << "ogg" << QStringList() << QStringList()
            << QStringList{"rain", "rain_soft", "rain_medium", "rain_heavy",
                           "fire", "steam",     "birds"};
        const QStringList underscored{"wind_gust",   "wind_howl",  "wind_draft",  "wind_soft",
                                      "ocean_calm",  "ocean_surf", "ocean_shore", "rain_soft",
                                      "rain_medium", "rain_heavy", "fire_snap",   "birds_chirp",
                                      "cave_drip"};
        QTest::newRow("underscore") << "_" << QStringList() << underscored << underscored;
        QTest::newRow("nothing matches")
            << "harp" << QStringList() << QStringList() << QStringList();
    }

    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, switchedOff);
        QFETCH(QStringList, picker);
        QFETCH(QStringList, library);
        for (const QString& id : switchedOff) {
            QCoro::waitFor(controller_->setSoundEnabled(id, false));
        }
        PickerModel pickerModel;
        LibraryModel libraryModel;
        for (PresetListModel* model : {static_cast<PresetListModel*>(&pickerModel),
                                       static_cast<PresetListModel*>(&libraryModel)}) {
            model->setController(controller_.get());
            model->setQuery(query);
        }
        QCOMPARE(rowIds(pickerModel), picker);
        QCOMPARE(rowIds(libraryModel), library);
    }

    // Each case moves a model from one query to another and checks the rows against a
    // model built directly for the second query.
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
        model.setController(controller_.get());
        model.setQuery(from);

        QMap<QString, QPersistentModelIndex> before;
        for (int row = 0; row < model.rowCount(); ++row) {
            before.insert(model.soundIdAt(row), QPersistentModelIndex(model.index(row)));
        }
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &PresetListModel::countChanged);

        model.setQuery(to);

        LibraryModel direct;
        direct.setController(controller_.get());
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
        library.setController(controller_.get());
        picker.setController(controller_.get());
        library.setQuery(QStringLiteral("fire"));
        picker.setQuery(QStringLiteral("fire"));
        QSignalSpy dataChanges(&library, &QAbstractItemModel::dataChanged);

        QCoro::waitFor(controller_->setSoundEnabled(QStringLiteral("fire"), false));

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
        picker.setController(controller_.get());
        QCOMPARE(picker.count(), 21);
        picker.setController(nullptr);
        QCOMPARE(picker.count(), 0);
    }

  private:
    std::unique_ptr<FakePlatform> platform_;
    std::unique_ptr<OndrelController> controller_;
};

} // namespace velkin

QTEST_GUILESS_MAIN(velkin::PresetListModelTest)
#include "preset_list_model_test.moc"
