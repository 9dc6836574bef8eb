/*
 * Logs every faked call and decides, by matching the start of its text against a list of rules,
 * whether it passes, fails or waits. A waiting call suspends on a gate, which a test later
 * releases or fails; one-shot rules are dropped once they apply. step() serves coroutines and can
 * do all three, while immediate() serves plain functions and can only pass or fail.
 */
#include "fake_steps.h"

#include "platform/failure.h"

#include <charconv>
#include <utility>

namespace velkin {

StepGate::StepGate(QString pattern) : pattern_(std::move(pattern)) {}

void StepGate::release() {
    if (open_) {
        return;
    }
    open_ = true;
    emit opened();
    // The waiter is cleared before it is resumed, since the resumed coroutine runs inside this
    // call and may come back to the gate.
    if (const auto waiter = std::exchange(waiter_, nullptr)) {
        waiter.resume();
    }
}

void StepGate::fail(QString message) {
    fails_ = true;
    failure_ = std::move(message);
    // Must come last: release() resumes the waiter at once, and pass() then reads the failure set
    // above.
    release();
}

QCoro::Task<> StepGate::pass(QString call) {
    call_ = std::move(call);
    arrived_ = true;
    co_await Awaiter{*this};
    if (fails_) {
        throw PlatformError(call_.toStdString() + ": " + failure_.toStdString());
    }
}

QStringList FakeSteps::calls(const QString& prefix) const {
    QStringList found;
    for (const QString& call : log_) {
        if (call.startsWith(prefix)) {
            found.append(call);
        }
    }
    return found;
}

std::shared_ptr<StepGate> FakeSteps::holdNext(const QString& prefix) {
    auto gate = std::make_shared<StepGate>(prefix);
    rules_.push_back({prefix, Action::Hold, true, {}, gate});
    gates_.push_back(gate);
    return gate;
}

void FakeSteps::holdEvery(const QString& prefix) {
    rules_.push_back({prefix, Action::Hold, false, {}, nullptr});
}

void FakeSteps::failNext(const QString& prefix, QString message) {
    rules_.push_back({prefix, Action::Fail, true, std::move(message), nullptr});
}

void FakeSteps::failEvery(const QString& prefix, QString message) {
    rules_.push_back({prefix, Action::Fail, false, std::move(message), nullptr});
}

std::vector<std::shared_ptr<StepGate>> FakeSteps::waiting() const {
    std::vector<std::shared_ptr<StepGate>> found;
    for (const auto& gate : gates_) {
        if (gate->arrived() && !gate->isOpen()) {
            found.push_back(gate);
        }
    }
    return found;
}

void FakeSteps::releaseAll() {
    // Releasing one gate can run code that arrives at another or opens one, so the list is taken
    // again after each release.
    for (auto now = waiting(); !now.empty(); now = waiting()) {
        now.front()->release();
    }
}

// The earliest added rule wins, even if a later one has a longer prefix.
const FakeSteps::Rule* FakeSteps::match(const QString& call) const {
    for (const Rule& rule : rules_) {
        if (call.startsWith(rule.prefix)) {
            return &rule;
        }
    }
    return nullptr;
}

void FakeSteps::consume(const Rule* rule) {
    if (!rule->once) {
        return;
    }
    // The index comes from pointer arithmetic, so `rule` must point into rules_. The erase
    // invalidates it, and callers copy what they need beforehand.
    rules_.erase(rules_.begin() + (rule - rules_.data()));
}

QCoro::Task<> FakeSteps::step(QString call) {
    log_.append(call);
    const Rule* rule = match(call);
    if (!rule) {
        co_return;
    }
    if (rule->action == Action::Fail) {
        fail(rule, call);
    }
    std::shared_ptr<StepGate> gate = rule->gate;
    // A rule that holds every call has no gate of its own; each call gets a new one, so they can
    // be released separately.
    if (!gate) {
        gate = std::make_shared<StepGate>(rule->prefix);
        gates_.push_back(gate);
    }
    consume(rule);
    co_await gate->pass(call);
}

void FakeSteps::immediate(const QString& call) {
    log_.append(call);
    // A matching hold rule is neither applied nor used up here, yet it still hides a fail rule
    // added after it.
    const Rule* rule = match(call);
    if (rule && rule->action == Action::Fail) {
        fail(rule, call);
    }
}

void FakeSteps::fail(const Rule* rule, const QString& call) {
    const std::string message = rule->message.toStdString();
    consume(rule);
    throw PlatformError(call.toStdString() + ": " + message);
}

QString stepNumber(double value) {
    char buffer[64];
    // Gives the shortest text that reads back as the same double, whatever the locale: 0.5 becomes
    // "0.5" and 1.0 becomes "1", so expected log lines must be written that way.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace velkin
