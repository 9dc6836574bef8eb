#include "app/instance_on_bus.h"

#include "platform/failure.h"
#include "platform/notice.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>

namespace velkin {

namespace {

using Interface = QDBusConnectionInterface;

// How long the program that runs may take to answer, or to end once it is ending (its own
// end is bounded by about five seconds).
constexpr int answerTimeoutMs = 10000;
constexpr int endTimeoutMs = 15000;

const QString name = QString::fromLatin1(BusInstance::busName);

[[noreturn]] void fail(const QString& what) {
    throw PlatformError(what.toStdString());
}

enum class Answer { Raised, Ending, Gone };

Answer askToActivate(QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(BusInstance::objectPath),
        QString::fromLatin1(BusInstance::interfaceName), QStringLiteral("Activate"));
    call << QVariantMap{};
    const QDBusMessage reply = bus.call(call, QDBus::Block, answerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return reply.arguments().value(0).toBool() ? Answer::Raised : Answer::Ending;
    }
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return Answer::Gone;
    }
    fail(
        QStringLiteral("the program that is running already does not answer on the session bus: ") +
        reply.errorMessage());
}

// Whether the name is ours now; nothing when the bus would not say (it refuses the name
// to us, say).
std::optional<bool> requestName(QDBusConnection& bus, Interface::ServiceQueueOptions queue) {
    const auto reply =
        bus.interface()->registerService(name, queue, Interface::DontAllowReplacement);
    if (!reply.isValid()) {
        reportNotice(QStringLiteral("the session bus would not give the name %1: %2")
                         .arg(name, reply.error().message())
                         .toStdString());
        return std::nullopt;
    }
    return reply.value() == Interface::ServiceRegistered;
}

// Waits in the bus's queue for the name while its owner ends. True once it is ours; false
// when another start got it first (this one then leaves the queue and hands over to it).
bool waitForName(QDBusConnection& bus) {
    QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QEventLoop loop;
    QString newOwner;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged,
                     [&](const QString&, const QString&, const QString& owner) {
                         if (!owner.isEmpty()) {
                             newOwner = owner;
                             loop.quit();
                         }
                     });
    const std::optional<bool> queued = requestName(bus, Interface::QueueService);
    if (!queued) {
        fail(
            QStringLiteral("the session bus would not queue this start for the name %1").arg(name));
    }
    if (*queued) {
        return true;
    }
    // The owner may have changed between the watcher's start and the request.
    newOwner = bus.interface()->serviceOwner(name).value();
    if (newOwner != bus.baseService()) {
        QTimer::singleShot(endTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (newOwner == bus.baseService()) {
        return true;
    }
    bus.interface()->unregisterService(name);
    if (newOwner.isEmpty()) {
        fail(QStringLiteral("the program that is running already did not end in time"));
    }
    return false;
}

} // namespace

BusInstance::BusInstance(QDBusConnection bus) : bus_(std::move(bus)) {}

BusInstance::~BusInstance() {
    bus_.unregisterObject(QString::fromLatin1(objectPath));
}

bool BusInstance::Activate(const QVariantMap& platformData) {
    (void)platformData;
    if (ending_) {
        return false;
    }
    emit activationRequested();
    return true;
}

std::optional<SingleInstance::Claim> claimOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    // The object first: whoever sees the name can call it at once.
    auto instance = std::make_unique<BusInstance>(bus);
    if (!bus.registerObject(QString::fromLatin1(BusInstance::objectPath), instance.get(),
                            QDBusConnection::ExportScriptableSlots)) {
        return std::nullopt;
    }
    // A few rounds: the owner may end between our request and our call.
    for (int round = 0; round < 5; ++round) {
        const std::optional<bool> owned = requestName(bus, Interface::DontQueueService);
        if (!owned) {
            return std::nullopt; // the runtime folder serves instead
        }
        if (*owned) {
            return SingleInstance::Claim{std::move(instance), false};
        }
        const Answer answer = askToActivate(bus);
        if (answer == Answer::Raised) {
            return SingleInstance::Claim{nullptr, true};
        }
        if (answer == Answer::Ending && waitForName(bus)) {
            return SingleInstance::Claim{std::move(instance), false};
        }
    }
    fail(QStringLiteral("the name %1 on the session bus keeps changing hands").arg(name));
}

} // namespace velkin
