// The board's rows follow the controller by channel: rows that stay keep their identity
// (persistent indexes, and so the delegates built on them) through every change.
#include "fake_platform.h"
#include "platform/wait_for_task.h"
#include "ui/models/board_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace velkin;

// Drives the model through a real OndrelController on a FakePlatform, so the changes it follows
// are announced by the controller itself and not imitated by the test.
class BoardModelTest : public QObject {
    Q_OBJECT

  private slots:
    void rowsFollowTheBoard_data();
    void rowsFollowTheBoard();
    void rowShowsTheNotifiedState();
};

namespace {

// The JSON order is the board order. Channel d has a sound the catalog doesn't know, so such a row
// takes part in the removals and additions too.
const QString fourChannels = QStringLiteral(
    R"([{"id":"a","soundId":"wind","volume":0.1},{"id":"b","soundId":"rain","volume":0.2},)"
    R"({"id":"c","soundId":"fire","volume":0.3},{"id":"d","soundId":"nope","volume":0.4}])");

// Reads the ids through the model's role, as a delegate does, so it shows what the model publishes
// and not what the controller holds.
QStringList rowIds(const BoardModel& model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.data(model.index(row), BoardModel::ChannelIdRole).toString();
    }
    return ids;
}

} // namespace

void BoardModelTest::rowsFollowTheBoard_data() {
    QTest::addColumn<QString>("removeId");
    QTest::addColumn<QString>("addSound");
    QTest::addColumn<QStringList>("expectedIds"); // "new" for the added channel

    QTest::newRow("remove first") << "a"
                                  << "" << QStringList{"b", "c", "d"};
    QTest::newRow("remove middle") << "b"
                                   << "" << QStringList{"a", "c", "d"};
    QTest::newRow("remove last") << "d"
                                 << "" << QStringList{"a", "b", "c"};
    QTest::newRow("add") << ""
                         << "steam" << QStringList{"a", "b", "c", "d", "new"};
    // c leaves from the middle and the new channel goes to the end, so a, b, c, d becomes a, b, d,
    // new.
    QTest::newRow("remove and add") << "c"
                                    << "steam" << QStringList{"a", "b", "d", "new"};
}

void BoardModelTest::rowsFollowTheBoard() {
    QFETCH(QString, removeId);
    QFETCH(QString, addSound);
    QFETCH(QStringList, expectedIds);

    FakePlatform platform({{"ondrel_channels_json", fourChannels}});
    OndrelController controller(platform.platform());
    waitForTask(controller.init());
    BoardModel model;
    // Attached before the controller is set, so the first filling of the model is checked as well.
    // It checks the model's signals against its contents and reports a mismatch as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setController(&controller);
    QCOMPARE(rowIds(model), (QStringList{"a", "b", "c", "d"}));

    // Taken before the change: Qt moves persistent indexes along with row insertions and removals,
    // but a reset would invalidate them all.
    std::vector<QPersistentModelIndex> held;
    for (int row = 0; row < model.rowCount(); ++row) {
        held.emplace_back(model.index(row));
    }
    // Created after setController, so only resets caused by the changes below are counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    if (!removeId.isEmpty()) {
        waitForTask(controller.removeChannel(removeId));
    }
    if (!addSound.isEmpty()) {
        waitForTask(controller.addChannel(addSound));
        // The controller picks the id of an added channel, so the placeholder can be filled in
        // only now, from the last record.
        expectedIds.replace(expectedIds.indexOf("new"), controller.channels().back()->id);
    }

    QCOMPARE(rowIds(model), expectedIds);
    QCOMPARE(model.channelCount(), static_cast<int>(expectedIds.size()));
    // A reset could leave the ids right and still make a view rebuild its delegates.
    QCOMPARE(resets.count(), 0);
    // Every row that stayed is still the same row, now wherever it sits.
    const QStringList before{"a", "b", "c", "d"};
    for (std::size_t i = 0; i < held.size(); ++i) {
        const QString id = before[static_cast<int>(i)];
        // For "remove middle", held[1] (b) must be invalid, while held[2] (c) is valid, now sits
        // at row 1 and still reads "c".
        QCOMPARE(held[i].isValid(), id != removeId);
        if (held[i].isValid()) {
            QCOMPARE(held[i].data(BoardModel::ChannelIdRole).toString(), id);
        }
    }
}

void BoardModelTest::rowShowsTheNotifiedState() {
    FakePlatform platform({{"ondrel_channels_json", fourChannels}});
    OndrelController controller(platform.platform());
    waitForTask(controller.init());
    BoardModel model;
    model.setController(&controller);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // The unknown sound shows the first catalog entry.
    const QModelIndex unknown = model.index(3);
    // The row keeps the stored id as it is; only the label and the icon fall back.
    QCOMPARE(unknown.data(BoardModel::SoundIdRole).toString(), QString("nope"));
    QCOMPARE(unknown.data(BoardModel::LabelRole).toString(), QString("Wind"));
    QCOMPARE(unknown.data(BoardModel::IconNameRole).toString(), QString("air"));

    // While the player holds the change, the record moves on but the row does not.
    auto gate = platform.steps.holdNext("p2.setVolume");
    // The task comes back unfinished, stopped at the held call, and must be kept so that it can be
    // awaited after the release.
    auto volumeChange = controller.setChannelVolume("b", 0.9);
    QCOMPARE(controller.channels()[1]->volume, 0.9);
    QCOMPARE(model.index(1).data(BoardModel::VolumeRole).toDouble(), 0.2);
    gate->release();
    waitForTask(std::move(volumeChange));
    QCOMPARE(model.index(1).data(BoardModel::VolumeRole).toDouble(), 0.9);
    // Only the row that changed is announced.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.front().front().value<QModelIndex>().row(), 1);
}

QTEST_GUILESS_MAIN(BoardModelTest)
#include "board_model_test.moc"
