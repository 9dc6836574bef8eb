#pragma once

// The call log and step control shared by the fakes. Every call a fake receives is
// recorded as one line ("p3.setVolume(0.35)", "store.writeInt(ondrel_theme_index, 2)").
// A rule chosen by a prefix of that line can make the call fail, or hold it open until
// the test releases it. Without a rule a call completes immediately: its task is already
// finished when the fake returns it, so nothing needs an event loop.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <memory>
#include <vector>

namespace velkin {

// One held call. It opens when the test releases it, normally or with a failure; the
// waiting operation resumes inside release(), before it returns, up to its next wait.
class StepGate : public QObject {
    Q_OBJECT
  public:
    explicit StepGate(QString pattern);

    // The logged call that is waiting here; empty until one arrives.
    const QString& call() const { return call_; }
    bool arrived() const { return arrived_; }
    bool isOpen() const { return open_; }

    // Lets the call complete normally.
    void release();
    // Lets the call complete with a PlatformError carrying `message`.
    void fail(QString message = QStringLiteral("injected failure"));

    QCoro::Task<> pass(QString call);

  signals:
    void opened();

  private:
    struct Awaiter {
        StepGate& gate;
        bool await_ready() const noexcept { return gate.open_; }
        void await_suspend(std::coroutine_handle<> waiter) { gate.waiter_ = waiter; }
        void await_resume() const noexcept {}
    };

    QString pattern_;
    std::coroutine_handle<> waiter_;
    QString call_;
    QString failure_;
    bool arrived_ = false;
    bool open_ = false;
    bool fails_ = false;
};

class FakeSteps {
  public:
    // Every call so far, in the order made.
    const QStringList& log() const { return log_; }
    // The logged calls that start with `prefix`, in order.
    QStringList calls(const QString& prefix) const;
    void clearLog() { log_.clear(); }

    // The next call starting with `prefix` waits on the returned gate.
    std::shared_ptr<StepGate> holdNext(const QString& prefix);
    // Every call starting with `prefix` waits on a gate of its own; see waiting().
    void holdEvery(const QString& prefix);
    // The next call, or every call, starting with `prefix` fails with a PlatformError.
    void failNext(const QString& prefix, QString message = QStringLiteral("injected failure"));
    void failEvery(const QString& prefix, QString message = QStringLiteral("injected failure"));
    // Drops every rule that has not been used; gates already handed out stay as they are.
    void clearRules() { rules_.clear(); }

    // Gates with a call waiting on them now, in the order the calls arrived.
    std::vector<std::shared_ptr<StepGate>> waiting() const;
    // Releases the waiting calls one after the other, also those that arrive meanwhile.
    void releaseAll();

    // For the fakes: records `call` and applies the first matching rule.
    QCoro::Task<> step(QString call);
    // For calls that answer at once (reads, creation): recorded; may fail, never held.
    void immediate(const QString& call);
    // For calls that no rule may touch: only recorded.
    void record(const QString& call) { log_.append(call); }

  private:
    enum class Action { Hold, Fail };
    struct Rule {
        QString prefix;
        Action action;
        bool once;
        QString message;
        std::shared_ptr<StepGate> gate; // for a one-shot hold
    };
    const Rule* match(const QString& call) const;
    void consume(const Rule* rule);
    // Uses up a fail rule and throws its failure for `call`.
    [[noreturn]] void fail(const Rule* rule, const QString& call);

    QStringList log_;
    std::vector<Rule> rules_;
    std::vector<std::shared_ptr<StepGate>> gates_;
};

// A volume as the log shows it: the shortest text that reads back the same ("0.35", "1").
QString stepNumber(double value);

} // namespace velkin
