/*
 * Logs calls by name and, through rules matched by prefix, makes chosen ones wait at a gate or
 * throw PlatformError. Rules are added before the call they are meant for; step() then suspends in
 * the gate's pass() until release() or fail() resumes it, while immediate() can fail but does not
 * wait. One-time rules are erased when used and lasting ones stay. Gates remain listed after use,
 * so waiting() picks out those reached but still closed.
 */
#include "fake_steps.h"

#include "failure.h"

#include <charconv>
#include <utility>

namespace velkin {

StepGate::StepGate(QString pattern) : _pattern(std::move(pattern)) {}

void StepGate::release() {
    if (_open)
        return;
    _open = true;
    emit opened();
    // The gate is marked open and the waiter cleared before resuming, since the resumed coroutine
    // runs inside this call and may come back to this gate.
    if (const auto waiter = std::exchange(_waiter, nullptr))
        waiter.resume();
}

void StepGate::fail(QString message) {
    // Set before release(), which resumes a waiting pass() at once; pass() then reads both to
    // decide whether to throw.
    _fails = true;
    _failure = std::move(message);
    release();
}

QCoro::Task<> StepGate::pass(QString call) {
    _call = std::move(call);
    _arrived = true;
    co_await Awaiter{*this};
    if (_fails)
        throw PlatformError(_call.toStdString() + ": " + _failure.toStdString());
}

QStringList FakeSteps::calls(const QString& prefix) const {
    QStringList found;
    for (const QString& call : _log) {
        if (call.startsWith(prefix))
            found.append(call);
    }
    return found;
}

std::shared_ptr<StepGate> FakeSteps::holdNext(const QString& prefix) {
    auto gate = std::make_shared<StepGate>(prefix);
    _rules.push_back({prefix, Action::Hold, true, {}, gate});
    _gates.push_back(gate);
    return gate;
}

void FakeSteps::holdEvery(const QString& prefix) {
    _rules.push_back({prefix, Action::Hold, false, {}, nullptr});
}

void FakeSteps::failNext(const QString& prefix, QString message) {
    _rules.push_back({prefix, Action::Fail, true, std::move(message), nullptr});
}

void FakeSteps::failEvery(const QString& prefix, QString message) {
    _rules.push_back({prefix, Action::Fail, false, std::move(message), nullptr});
}

std::vector<std::shared_ptr<StepGate>> FakeSteps::waiting() const {
    std::vector<std::shared_ptr<StepGate>> found;
    for (const auto& gate : _gates) {
        if (gate->arrived() && !gate->isOpen())
            found.push_back(gate);
    }
    return found;
}

void FakeSteps::releaseAll() {
    // Asks again after each release, because a resumed step can run straight on to another gate.
    for (auto now = waiting(); !now.empty(); now = waiting())
        now.front()->release();
}

const FakeSteps::Rule* FakeSteps::_match(const QString& call) const {
    // The earliest added match wins: holdEvery("play") placed before failNext("play:a") holds
    // "play:a".
    for (const Rule& rule : _rules) {
        if (call.startsWith(rule.prefix))
            return &rule;
    }
    return nullptr;
}

void FakeSteps::_consume(const Rule* rule) {
    if (!rule->once)
        return;
    // Erasing leaves the rule pointer stale, so callers copy the gate or message out first.
    _rules.erase(_rules.begin() + (rule - _rules.data()));
}

QCoro::Task<> FakeSteps::step(QString call) {
    _log.append(call);
    const Rule* rule = _match(call);
    if (!rule)
        co_return;
    if (rule->action == Action::Fail)
        _fail(rule, call);
    std::shared_ptr<StepGate> gate = rule->gate;
    if (!gate) {
        gate = std::make_shared<StepGate>(rule->prefix);
        _gates.push_back(gate);
    }
    _consume(rule);
    co_await gate->pass(call);
}

void FakeSteps::immediate(const QString& call) {
    _log.append(call);
    const Rule* rule = _match(call);
    if (rule && rule->action == Action::Fail)
        _fail(rule, call);
}

void FakeSteps::_fail(const Rule* rule, const QString& call) {
    const std::string message = rule->message.toStdString();
    _consume(rule);
    throw PlatformError(call.toStdString() + ": " + message);
}

QString stepNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace velkin
