/*
 * Lets QML tests drive a real controller that runs on fake platform parts. construct() builds the
 * platform from the saved settings and the controller on top of it; the operations then run the
 * controller's tasks to their end through run(), which turns a failure into a JavaScript
 * exception. The queries read the same platform and controller and give empty results before
 * construct(). Operations, the clock and the hold calls need construct() to have run.
 */
#include "test_board.h"

#include "accessibility_probe.h"
#include "platform/failure.h"
#include "platform/wait_for_task.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace velkin {

namespace {

StoredValues toStoredValues(const QVariantMap& settings) {
    StoredValues values;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QVariant& value = it.value();
        // A whole number may reach here from QML as a double, so 5.0 is stored as the integer 5.
        // toLongLong rounds, so 2.5 becomes 3, differs from the original and is stored as the text
        // "2.5".
        const bool whole = value.typeId() == QMetaType::Int ||
                           value.typeId() == QMetaType::LongLong ||
                           (value.typeId() == QMetaType::Double &&
                            value.toDouble() == static_cast<double>(value.toLongLong()));
        if (whole) {
            values.emplace(it.key(), static_cast<std::int64_t>(value.toLongLong()));
        } else {
            values.emplace(it.key(), value.toString());
        }
    }
    return values;
}

} // namespace

TestBoard::TestBoard(QObject* parent) : QObject(parent) {}

TestBoard::~TestBoard() = default;

void TestBoard::setSavedSettings(const QVariantMap& settings) {
    savedSettings_ = settings;
    emit savedSettingsChanged();
}

void TestBoard::construct() {
    // The old controller goes first because it was built on the platform that the next line
    // replaces. Settings changed later take effect only at the next construct().
    controller_.reset();
    platform_ = std::make_unique<FakePlatform>(toStoredValues(savedSettings_));
    controller_ = std::make_unique<OndrelController>(platform_->platform());
    emit controllerChanged();
}

void TestBoard::init() {
    run(controller_->init());
}

void TestBoard::start() {
    construct();
    init();
}

void TestBoard::addChannel(const QString& soundId) {
    run(controller_->addChannel(soundId));
}

void TestBoard::cycleTheme() {
    run(controller_->cycleTheme());
}

void TestBoard::changeChannelSound(int index, const QString& soundId) {
    // The controller addresses channels by id, while a QML test knows the position on the board.
    const QString id = controller_->channels().at(static_cast<std::size_t>(index))->id;
    run(controller_->changeChannelSound(id, soundId));
}

void TestBoard::destroyController() {
    if (controller_) {
        controller_->dispose();
        // Reset comes before the signal so that bindings read null. The platform stays, so the log
        // and the stored values can still be checked afterwards.
        controller_.reset();
        emit controllerChanged();
    }
}

void TestBoard::run(QCoro::Task<> task) {
    try {
        waitForTask(std::move(task));
    } catch (...) {
        // A C++ exception must not travel through the QML engine that made this call; throwError
        // raises it in the calling script instead.
        if (QJSEngine* engine = qjsEngine(this)) {
            engine->throwError(QString::fromStdString(describeFailure(std::current_exception())));
        }
    }
}

QVariantList TestBoard::channels() const {
    QVariantList list;
    if (!controller_) {
        return list;
    }
    for (const auto& channel : controller_->channels()) {
        list.append(QVariantMap{
            {"id", channel->id}, {"soundId", channel->soundId}, {"volume", channel->volume}});
    }
    return list;
}

QStringList TestBoard::log() const {
    return platform_ ? platform_->steps.log() : QStringList{};
}

QStringList TestBoard::calls(const QString& prefix) const {
    return platform_ ? platform_->steps.calls(prefix) : QStringList{};
}

void TestBoard::clearLog() {
    if (platform_) {
        platform_->steps.clearLog();
    }
}

QVariant TestBoard::savedText(const QString& key) const {
    if (!platform_) {
        return {};
    }
    const auto text = platform_->store().savedText(key);
    // An invalid QVariant reaches QML as undefined, which tells a missing key from a stored empty
    // text.
    return text ? QVariant(*text) : QVariant();
}

QVariant TestBoard::savedInt(const QString& key) const {
    if (!platform_) {
        return {};
    }
    const auto value = platform_->store().savedInt(key);
    return value ? QVariant(static_cast<qlonglong>(*value)) : QVariant();
}

void TestBoard::advanceClock(int milliseconds) {
    platform_->clock.advance(std::chrono::milliseconds(milliseconds));
}

void TestBoard::holdEvery(const QString& prefix) {
    platform_->steps.holdEvery(prefix);
}

int TestBoard::waitingCount() const {
    return platform_ ? static_cast<int>(platform_->steps.waiting().size()) : 0;
}

void TestBoard::releaseAll() {
    // With the rules gone first, calls the resumed operations make next complete at once instead
    // of waiting on new gates.
    platform_->steps.clearRules();
    platform_->steps.releaseAll();
}

void registerTestHarness() {
    // Registration has to happen before a QML file importing Velkin.Testing is loaded.
    qmlRegisterType<TestBoard>("Velkin.Testing", 1, 0, "TestBoard");
    qmlRegisterType<AccessibilityProbe>("Velkin.Testing", 1, 0, "AccessibilityProbe");
}

} // namespace velkin
