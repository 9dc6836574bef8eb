// The media-player interfaces as another program on the session bus sees them. Runs inside
// a private bus (dbus-run-session).
#include "board_fixture.h"
#include "media_controls/mpris_service.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <memory>

namespace velkin {
namespace {

using testing_support::Board;

const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.velkin_mixer");
const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Runs the event loop in passes of at most 20 ms until done() holds or 5 seconds have gone by. The
// condition is asked once more at the end, so one met during the last pass still counts.
template <typename Done> bool pumpUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// An a{sv} as it arrives: nested maps come as D-Bus arguments.
QVariantMap asMap(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    // Already a plain map, or nothing at all: an invalid variant gives an empty map, which then
    // fails the caller's comparison.
    return value.toMap();
}

// Another program on the bus, with its own connection. It waits for answers with the event
// loop running, since the service answers on this same thread.
class Client : public QObject {
    Q_OBJECT

  public:
    // The name must differ from those of the other connections in this process, because
    // connectToBus hands back the existing connection when a name is already in use.
    explicit Client(const QString& connectionName)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
        // The empty service name takes the signal from any sender, so only the path, interface and
        // signal name filter here; record() sorts out which interface has changed.
        bus_.connect(QString(), path, propertiesInterface, QStringLiteral("PropertiesChanged"),
                     this, SLOT(record(QDBusMessage)));
    }
    // Drops the named connection, so that the next test's client of the same name opens a fresh
    // one.
    ~Client() override { QDBusConnection::disconnectFromBus(bus_.name()); }

    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(message);
        EXPECT_TRUE(pumpUntil([&] { return pending.isFinished(); })) << method.toStdString();
        // A signal sent before the answer has arrived with it; let it be handled.
        QCoreApplication::processEvents();
        // After a timeout this is an invalid message without arguments. Callers read it with
        // value(0), which then gives an invalid variant instead of going out of range.
        return pending.reply();
    }

    QVariantMap allProperties(const QString& interface) {
        const QDBusMessage reply = call(propertiesInterface, QStringLiteral("GetAll"), {interface});
        return asMap(reply.arguments().value(0));
    }

    // The bus itself answers this, not the service, so a blocking call cannot stall on this
    // thread.
    bool hasName(const QString& name) { return bus_.interface()->isServiceRegistered(name); }

    // The changed properties of each PropertiesChanged of the player interface.
    QList<QVariantMap> changes;

  private slots:
    void record(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        // The signal carries the interface name, the changed properties with their values, and the
        // names of properties changed without a value.
        ASSERT_EQ(arguments.size(), 3);
        if (arguments.at(0).toString() == playerInterface) {
            changes.append(asMap(arguments.at(1)));
        }
    }

  private:
    QDBusConnection bus_;
};

// c1 and c3 audible, c2 silent.
StoredValues mixedBoard() {
    return {{channelsKey, QStringLiteral(R"([{"id":"c1","soundId":"wind","volume":0.5},)"
                                         R"({"id":"c2","soundId":"rain","volume":0.0},)"
                                         R"({"id":"c3","soundId":"fire","volume":0.9}])")}};
}

// A started board with its service and a client listening. The client is a member, so it is
// connected before the constructor body creates the service. Destruction runs the other way:
// client, service, and last the board whose controller the service was given.
struct Published {
    Published() {
        board.start();
        mpris = std::make_unique<MprisService>(
            board.controller,
            MprisService::WindowActions{[this] { ++raised; }, [this] { ++quits; }},
            QDBusConnection::sessionBus());
    }

    Board board{mixedBoard()};
    int raised = 0;
    int quits = 0;
    std::unique_ptr<MprisService> mpris;
    Client client{QStringLiteral("client")};
};

QVariantMap metadata(const QVariant& value) {
    // A mix with nothing audible has empty metadata; it has no track id to convert and stays an
    // empty map.
    QVariantMap map = asMap(value);
    // The path is compared as text.
    if (map.contains("mpris:trackid")) {
        map["mpris:trackid"] = map["mpris:trackid"].value<QDBusObjectPath>().path();
    }
    return map;
}

QVariantMap mixMetadata(const QString& title, const QString& trackId) {
    return {{"mpris:trackid", trackId}, {"xesam:title", title}};
}

TEST(Mpris, PublishesBothInterfacesUnderItsName) {
    Published published;
    // Stops here with the service's own reason if publishing failed, since every later check needs
    // a published service.
    ASSERT_EQ(published.mpris->failure(), QString());
    EXPECT_EQ(published.mpris->busName(), serviceName);
    EXPECT_TRUE(published.client.hasName(serviceName));

    const QVariantMap root = published.client.allProperties(rootInterface);
    const QVariantMap player = published.client.allProperties(playerInterface);
    const std::vector<std::tuple<QVariantMap, const char*, QVariant>> expected = {
        {root, "Identity", QString("Velkin Mixer")},
        {root, "DesktopEntry", QString("velkin-mixer")},
        {root, "CanRaise", true},
        {root, "CanQuit", true},
        {root, "HasTrackList", false},
        {player, "PlaybackStatus", QString("Playing")},
        {player, "CanPlay", true},
        {player, "CanPause", true},
        {player, "CanControl", true},
        {player, "CanGoNext", false},
        {player, "CanGoPrevious", false},
        {player, "CanSeek", false},
        {player, "Rate", 1.0},
        {player, "Position", qlonglong(0)},
    };
    for (const auto& [properties, name, value] : expected) {
        // A property the service does not offer comes out as an invalid variant and fails under
        // its own name.
        EXPECT_EQ(properties.value(name), value) << name;
    }
    // c2 has volume 0.0, so its rain appears in neither the title nor the path.
    EXPECT_EQ(metadata(player.value("Metadata")),
              mixMetadata("Wind · Fire crackle", "/org/velkin_mixer/mix/wind/fire"));
}

struct CallCase {
    const char* method;
    bool startPaused;
    bool endsPaused;
};

class MprisCall : public testing::TestWithParam<CallCase> {};

// Play must end in playing and both Pause and Stop in paused, whatever the start; PlayPause flips
// the state and Next leaves it alone. A call that leaves the state as it was must send no signal.
TEST_P(MprisCall, PausesOrResumesTheBoardAndAnnouncesOnlyAChange) {
    const CallCase& c = GetParam();
    Published published;
    if (c.startPaused) {
        waitForTask(published.board.controller.pauseAll());
    }
    // Get wraps its answer in a D-Bus variant, which is unwrapped before the text is read. The
    // round trip also brings in any signal sent earlier on the service's connection, as messages
    // from one sender arrive in order.
    const QString before =
        published.client.call(propertiesInterface, "Get", {playerInterface, "PlaybackStatus"})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant()
            .toString();
    EXPECT_EQ(before, c.startPaused ? "Paused" : "Playing");
    // The pause made for the case has been announced by now.
    published.client.changes.clear();

    // Returns only after the answer and the signals sent before it have been handled, so the
    // recorded changes can be checked without another wait.
    published.client.call(playerInterface, c.method);
    EXPECT_EQ(published.board.controller.paused(), c.endsPaused);
    if (c.startPaused == c.endsPaused) {
        EXPECT_TRUE(published.client.changes.isEmpty());
        return;
    }
    ASSERT_EQ(published.client.changes.size(), 1);
    // The whole map is compared, so a pause that also announced the unchanged metadata would fail.
    EXPECT_EQ(published.client.changes.first(),
              QVariantMap({{"PlaybackStatus", c.endsPaused ? "Paused" : "Playing"}}));
}

// Each pair of method and starting state occurs once, which keeps the generated names unique, such
// as PlayPauseWhilePaused.
INSTANTIATE_TEST_SUITE_P(
    Table, MprisCall,
    testing::Values(CallCase{"PlayPause", false, true}, CallCase{"PlayPause", true, false},
                    CallCase{"Play", true, false}, CallCase{"Play", false, false},
                    CallCase{"Pause", false, true}, CallCase{"Pause", true, true},
                    CallCase{"Stop", false, true}, CallCase{"Stop", true, true},
                    CallCase{"Next", false, false}),
    [](const auto& info) {
        return std::string(info.param.method) +
               (info.param.startPaused ? "WhilePaused" : "WhilePlaying");
    });

TEST(Mpris, RaiseAndQuitGoToTheWindow) {
    Published published;
    published.client.call(rootInterface, "Raise");
    EXPECT_EQ(published.raised, 1);
    // Checked between the two calls, so that a Raise which also reached the quit action would
    // show.
    EXPECT_EQ(published.quits, 0);
    published.client.call(rootInterface, "Quit");
    EXPECT_EQ(published.quits, 1);
}

// All steps act on one board, so their order matters. Raising c2 to 0.4 makes wind, rain and fire
// audible; c1 then turns to ocean, c3 goes, and c1 falls silent, leaving rain. Lowering c2 to
// 0.001 stops the mix, and the added birds start it again.
TEST(Mpris, BoardChangesAnnounceWhatTheyChangeOfTheMix) {
    Published published;
    auto& controller = published.board.controller;
    auto& changes = published.client.changes;
    // Each step, and the changed properties it must announce (none: no signal at all).
    const std::vector<std::pair<std::function<QCoro::Task<>()>, QVariantMap>> steps = {
        {[&] { return controller.setChannelVolume("c1", 0.6); }, {}},
        {[&] { return controller.cycleTheme(); }, {}},
        {[&] { return controller.setChannelVolume("c2", 0.4); },
         {{"Metadata",
           mixMetadata("Wind · Rain · Fire crackle", "/org/velkin_mixer/mix/wind/rain/fire")}}},
        {[&] { return controller.changeChannelSound("c1", "ocean"); },
         {{"Metadata",
           mixMetadata("Ocean · Rain · Fire crackle", "/org/velkin_mixer/mix/ocean/rain/fire")}}},
        {[&] { return controller.removeChannel("c3"); },
         {{"Metadata", mixMetadata("Ocean · Rain", "/org/velkin_mixer/mix/ocean/rain")}}},
        {[&] { return controller.setChannelVolume("c1", 0.0); },
         {{"Metadata", mixMetadata("Rain", "/org/velkin_mixer/mix/rain")}}},
        {[&] { return controller.setChannelVolume("c2", 0.001); },
         {{"Metadata", QVariantMap()}, {"PlaybackStatus", "Stopped"}}},
        {[&] { return controller.addChannel("birds"); },
         {{"Metadata", mixMetadata("Birdsong loop", "/org/velkin_mixer/mix/birds")},
          {"PlaybackStatus", "Playing"}}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        changes.clear();
        waitForTask(steps[i].first());
        // A round trip: whatever the step announced has arrived by its answer.
        published.client.allProperties(playerInterface);
        // The first two steps change a volume that stays audible and the theme, neither of which
        // alters the title, the track id or the status.
        if (steps[i].second.isEmpty()) {
            EXPECT_TRUE(changes.isEmpty());
            continue;
        }
        // Changes made by one step must share one signal: the last two steps alter both the
        // metadata and the status.
        ASSERT_EQ(changes.size(), 1);
        QVariantMap got = changes.first();
        // The check keeps operator[] from adding an empty Metadata entry to a map that came
        // without one.
        if (got.contains("Metadata")) {
            got["Metadata"] = metadata(got["Metadata"]);
        }
        EXPECT_EQ(got, steps[i].second);
    }
}

// The mix's volume is the master volume, both ways, and each change is announced once.
TEST(Mpris, VolumeIsTheMasterVolume) {
    Published published;
    auto& controller = published.board.controller;
    auto& changes = published.client.changes;
    const auto volume = [&] {
        return published.client.call(propertiesInterface, "Get", {playerInterface, "Volume"})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant();
    };
    EXPECT_EQ(volume(), QVariant(1.0));
    // Each write moves the volume, so there is a change to announce every time: from 1.0 to 0.4,
    // then 1.7 is limited to 1.0, then -0.5 to 0.0.
    for (const auto& [written, taken] :
         std::vector<std::pair<double, double>>{{0.4, 0.4}, {1.7, 1.0}, {-0.5, 0.0}}) {
        SCOPED_TRACE(written);
        changes.clear();
        // Set takes its value as a D-Bus variant, so the number is wrapped in QDBusVariant first;
        // a bare double would give the call another signature.
        published.client.call(
            propertiesInterface, "Set",
            {playerInterface, "Volume", QVariant::fromValue(QDBusVariant(written))});
        EXPECT_TRUE(pumpUntil([&] { return !changes.isEmpty(); }));
        EXPECT_EQ(controller.masterVolume(), taken);
        EXPECT_EQ(volume(), QVariant(taken));
        // The volume() call just above was a full round trip, so a second signal sent before its
        // answer would be counted here too.
        ASSERT_EQ(changes.size(), 1);
        EXPECT_EQ(changes.first(), QVariantMap({{"Volume", taken}}));
    }
    // The last write left the volume at 0.0, which must have reached both the saved settings and
    // the mix that plays.
    EXPECT_EQ(published.board.fake.store().savedInt("ondrel_master_volume"), 0);
    EXPECT_EQ(published.board.fake.mix.masterVolume(), 0.0);

    // The page's slider moves it too.
    changes.clear();
    waitForTask(controller.setMasterVolume(0.25));
    EXPECT_TRUE(pumpUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes.first(), QVariantMap({{"Volume", 0.25}}));
    // Other settings of how the board is heard leave it unannounced.
    changes.clear();
    waitForTask(controller.setKeepPlaying(true));
    // Without this round trip the check below could pass merely because a signal had not arrived
    // yet.
    published.client.allProperties(playerInterface);
    EXPECT_TRUE(changes.isEmpty());
}

TEST(Mpris, ASecondCopyTakesAnInstanceName) {
    Published first;
    Board board(mixedBoard());
    board.start();
    // A bus name belongs to one connection, so a second connection in this same process is enough
    // to find the usual name taken.
    MprisService second(board.controller, {},
                        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second"));
    // Both services run in this process, so the expected suffix carries the test's own process id.
    const QString expected =
        serviceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    EXPECT_EQ(second.busName(), expected);
    EXPECT_TRUE(first.client.hasName(expected));
    EXPECT_EQ(first.mpris->busName(), serviceName);
}

// Nothing listens at this address, so the connection never opens. The service must then give a
// reason and hold no name, while the board still pauses as usual.
TEST(Mpris, WithoutABusItSaysWhyAndTheBoardGoesOn) {
    Board board(mixedBoard());
    board.start();
    MprisService mpris(board.controller, {},
                       QDBusConnection::connectToBus(
                           QStringLiteral("unix:path=/nonexistent/velkin-bus"), "nowhere"));
    EXPECT_FALSE(mpris.failure().isEmpty());
    EXPECT_TRUE(mpris.busName().isEmpty());
    waitForTask(board.controller.pauseAll());
    EXPECT_TRUE(board.controller.paused());
}

} // namespace
} // namespace velkin

#include "mpris_test.moc"
