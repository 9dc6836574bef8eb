// One program per user, on the session bus and, without one, by the lock and socket in
// XDG_RUNTIME_DIR: starts at the same instant make one program, a start while the program
// ends waits and then takes its place, and a program that died leaves nothing in the way.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

#ifndef INSTANCE_PROBE
#error "INSTANCE_PROBE must name the probe executable"
#endif

namespace {

using namespace std::chrono_literals;

constexpr int lineTimeoutMs = 15000;

// A private session bus for the probes, or none.
class Surroundings {
  public:
    explicit Surroundings(bool withBus) {
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime_.filePath("no-bus"));
        if (withBus) {
            bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
            EXPECT_TRUE(bus_.waitForReadyRead(10000)) << "dbus-daemon did not start";
            environment_.insert("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed());
        }
    }
    ~Surroundings() {
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished(5000);
        }
    }
    const QProcessEnvironment& environment() const { return environment_; }
    QString barrier() const { return runtime_.filePath("barrier"); }

  private:
    QTemporaryDir runtime_;
    QProcess bus_;
    QProcessEnvironment environment_;
};

class Probe {
  public:
    Probe(const Surroundings& where, bool atBarrier = false) {
        process_.setProcessEnvironment(where.environment());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments;
        if (atBarrier) {
            arguments << "--barrier" << where.barrier();
        }
        process_.start(INSTANCE_PROBE, arguments);
        EXPECT_TRUE(process_.waitForStarted());
    }
    ~Probe() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // The next line it prints; empty when it printed none in time.
    QString line() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(lineTimeoutMs)) {
                return {};
            }
        }
        return QString::fromUtf8(process_.readLine().trimmed());
    }
    void send(const QByteArray& command) {
        process_.write(command + "\n");
        process_.waitForBytesWritten();
    }
    // Its exit code, once it has ended; -1 if it did not end in time.
    int exitCode() {
        if (!process_.waitForFinished(lineTimeoutMs) && process_.state() != QProcess::NotRunning) {
            return -1;
        }
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    qint64 pid() const { return process_.processId(); }
    void kill() {
        process_.kill();
        process_.waitForFinished();
    }
    // What it has printed by now and was not read yet, without waiting for more.
    QString printed() {
        process_.waitForReadyRead(0);
        return QString::fromUtf8(process_.readAll());
    }

  private:
    QProcess process_;
};

// Whether the process sits in the kernel's wait for the other end of a FIFO.
bool waitsAtBarrier(qint64 pid) {
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("partner");
}

class OneProgram : public testing::TestWithParam<bool> {};

TEST_P(OneProgram, StartsAtTheSameInstantMakeOneProgram) {
    Surroundings where(GetParam());
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(where.barrier()).constData(), 0600), 0);
        Probe first(where, true);
        Probe second(where, true);
        for (int waited = 0; waited < 500; ++waited) {
            if (waitsAtBarrier(first.pid()) && waitsAtBarrier(second.pid())) {
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        // Both go the moment the barrier opens.
        QFile barrier(where.barrier());
        ASSERT_TRUE(barrier.open(QIODevice::WriteOnly));
        const QString said[] = {first.line(), second.line()};
        barrier.close();
        QFile::remove(where.barrier());

        const int programs = (said[0] == "PROGRAM") + (said[1] == "PROGRAM");
        ASSERT_EQ(programs, 1) << "round " << round << ": " << said[0].toStdString() << ", "
                               << said[1].toStdString();
        Probe& program = said[0] == "PROGRAM" ? first : second;
        Probe& other = said[0] == "PROGRAM" ? second : first;
        EXPECT_EQ((said[0] == "PROGRAM" ? said[1] : said[0]).toStdString(), "HANDED-OVER");
        EXPECT_EQ(other.exitCode(), 0);
        EXPECT_EQ(program.line().toStdString(), "ACTIVATED") << "round " << round;
        program.send("end 0");
        EXPECT_EQ(program.line().toStdString(), "ENDING");
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(program.printed().trimmed().toStdString(), "EXITING")
            << "asked for its window again";
    }
}

TEST_P(OneProgram, AStartWhileTheProgramEndsWaitsAndTakesItsPlace) {
    Surroundings where(GetParam());
    Probe ending(where);
    ASSERT_EQ(ending.line().toStdString(), "PROGRAM");
    ending.send("end 500");
    ASSERT_EQ(ending.line().toStdString(), "ENDING");
    Probe first(where);
    Probe second(where);
    const QString said[] = {first.line(), second.line()};
    // It printed that before it let go, and a start can only take over once it has.
    EXPECT_EQ(ending.printed().trimmed().toStdString(), "EXITING")
        << "a start took over before the program had ended, or asked it for its window";
    const int programs = (said[0] == "PROGRAM") + (said[1] == "PROGRAM");
    ASSERT_EQ(programs, 1) << said[0].toStdString() << ", " << said[1].toStdString();
    Probe& other = said[0] == "PROGRAM" ? second : first;
    EXPECT_EQ(other.exitCode(), 0);
}

TEST_P(OneProgram, AProgramThatDiedLeavesNothingInTheWay) {
    Surroundings where(GetParam());
    Probe died(where);
    ASSERT_EQ(died.line().toStdString(), "PROGRAM");
    died.kill();
    Probe next(where);
    EXPECT_EQ(next.line().toStdString(), "PROGRAM");
}

INSTANTIATE_TEST_SUITE_P(Where, OneProgram, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "OnTheSessionBus" : "InTheRuntimeFolder");
});

} // namespace
