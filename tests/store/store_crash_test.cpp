// Ends the store harness at random instants. Killed, the preferences file must always parse
// and hold the state the harness last finished saving, or one it had started. Told to end
// by a signal, it must exit 0 with every change it had acknowledged on disk. And when an
// operation or the disk never answers, it must still end, saying what it gave up.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef STORE_CRASH_HARNESS
#error "STORE_CRASH_HARNESS must name the harness executable"
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every line that starts with `tag`, without it; a line cut by a kill has no newline and
// is left out.
std::vector<std::string> linesTagged(const std::string& output, const std::string& tag) {
    std::vector<std::string> found;
    std::size_t begin = 0;
    for (std::size_t end; (end = output.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = output.substr(begin, end - begin);
        if (line.rfind(tag + ' ', 0) == 0) {
            found.push_back(line.substr(tag.size() + 1));
        }
    }
    return found;
}

struct KilledRun {
    std::vector<std::string> started; // since the last SAVED line
    std::optional<std::string> lastSaved;
    int saves = 0;
};

KilledRun parseKilled(const std::string& output) {
    KilledRun run;
    std::size_t begin = 0;
    for (std::size_t end; (end = output.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = output.substr(begin, end - begin);
        if (line.rfind("SAVED ", 0) == 0) {
            run.lastSaved = line.substr(6);
            run.started.clear();
            ++run.saves;
        } else if (line.rfind("STARTED ", 0) == 0) {
            run.started.push_back(line.substr(8));
        }
    }
    return run;
}

struct Finished {
    std::string output;
    std::string errors;
    int status = 0; // as waitpid gives it
    Clock::duration afterSignal{};
};

void drainInto(int fd, std::string& into) {
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        into.append(buffer, static_cast<std::size_t>(got));
    }
}

// Runs the harness with `mode` (empty for the kill mode) until `lifetime` after it is ready
// (its first line), sends `signal`, and waits for it to end (killing it after 30 s).
Finished runHarness(const QString& configHome, const std::string& mode, unsigned seed,
                    std::chrono::milliseconds lifetime, int signal) {
    int out[2];
    int err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        ::setenv("XDG_CONFIG_HOME", configHome.toLocal8Bit().constData(), 1);
        const std::string seedText = std::to_string(seed);
        if (mode.empty()) {
            ::execl(STORE_CRASH_HARNESS, STORE_CRASH_HARNESS, seedText.c_str(), nullptr);
        } else {
            ::execl(STORE_CRASH_HARNESS, STORE_CRASH_HARNESS, mode.c_str(), seedText.c_str(),
                    nullptr);
        }
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    Finished finished;
    char buffer[65536];
    auto deadline = Clock::now() + 10s;
    bool ready = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd readable{out[0], POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) > 0) {
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            finished.output.append(buffer, static_cast<std::size_t>(got));
            if (!ready && finished.output.find('\n') != std::string::npos) {
                ready = true;
                deadline = Clock::now() + lifetime;
            }
        }
        drainInto(err[0], finished.errors);
    }
    EXPECT_TRUE(ready) << "the harness did not start within 10 s";
    ::kill(child, signal);
    const auto signalled = Clock::now();
    // Reading on, so that a full pipe never holds the harness up.
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    for (;;) {
        pid_t ended = ::waitpid(child, &finished.status, WNOHANG);
        if (ended == child) {
            break;
        }
        if (Clock::now() - signalled > 30s) {
            ADD_FAILURE() << "the harness was still running 30 s after the signal";
            ::kill(child, SIGKILL);
            ::waitpid(child, &finished.status, 0);
            break;
        }
        drainInto(out[0], finished.output);
        drainInto(err[0], finished.errors);
        std::this_thread::sleep_for(1ms);
    }
    finished.afterSignal = Clock::now() - signalled;
    drainInto(out[0], finished.output);
    drainInto(err[0], finished.errors);
    ::close(out[0]);
    ::close(err[0]);
    return finished;
}

// The state in the file, in the harness's form (an absent switched-off list is "[]");
// nothing when there is no file. Before the first save has finished, the file may hold
// the theme index without a board (the index is written first): that is shown as
// "<theme> <no board>".
std::optional<std::string> fileState(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    EXPECT_TRUE(document.isObject()) << "the file does not parse";
    const QJsonObject values = document.object();
    const std::string theme = std::to_string(values.value("ondrel_theme_index").toInteger());
    if (!values.contains("ondrel_channels_json")) {
        return theme + " <no board>";
    }
    return theme + ' ' + values.value("ondrel_channels_json").toString().toStdString() + ' ' +
           values.value("ondrel_disabled_sound_ids_json").toString("[]").toStdString();
}

std::string themeOf(const std::string& state) {
    return state.substr(0, state.find(' '));
}

std::chrono::milliseconds randomLifetime(std::mt19937& random) {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(random));
}

struct Folder {
    QTemporaryDir configHome;
    QString folder = configHome.path() + "/velkin-mixer";
    QString path = folder + "/preferences.json";

    int corruptCopies() const {
        return static_cast<int>(QDir(folder).entryList({"*corrupt*"}, QDir::Files).size());
    }
};

TEST(StoreCrash, TheFileAlwaysHoldsACompletedOrStartedSave) {
    Folder config;
    std::mt19937 random(4242);
    std::optional<std::string> before; // the file's state before each run
    int saves = 0;
    for (unsigned run = 0; run < 200; ++run) {
        const Finished finished =
            runHarness(config.configHome.path(), {}, run, randomLifetime(random), SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(finished.status)) << "the harness ended by itself";
        const KilledRun out = parseKilled(finished.output);
        saves += out.saves;

        std::set<std::string> allowed(out.started.begin(), out.started.end());
        if (out.lastSaved) {
            allowed.insert(*out.lastSaved);
        } else if (before) {
            allowed.insert(*before);
        }
        const std::optional<std::string> after = fileState(config.path);
        if (after && after->ends_with(" <no board>")) {
            // Only the theme of the first save reached the disk; the board restored from
            // it is a freshly seeded one, as before that save.
            ASSERT_EQ(saves, 0) << "run " << run << ": the board vanished after a save";
            std::set<std::string> themes{"0"};
            for (const std::string& state : allowed) {
                themes.insert(themeOf(state));
            }
            ASSERT_TRUE(themes.count(themeOf(*after))) << "run " << run << ": " << *after;
        } else if (!after) {
            ASSERT_FALSE(out.lastSaved) << "run " << run << ": saved, yet there is no file";
            ASSERT_FALSE(before) << "run " << run << ": the file disappeared";
        } else {
            ASSERT_TRUE(allowed.count(*after))
                << "run " << run << ": the file holds a state never saved or started: " << *after;
        }
        ASSERT_EQ(config.corruptCopies(), 0);
        before = after;
    }
    EXPECT_GT(saves, 0) << "the harness never finished a save before being killed";
    std::printf("completed saves seen across 200 runs: %d\n", saves);
}

// A saved board to begin from, so that every state the harness reports is one the file
// can hold (a seeded board is not saved until it first changes).
void saveStartingBoard(const Folder& config) {
    ASSERT_TRUE(QDir().mkpath(config.folder));
    QFile file(config.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"ondrel_theme_index":0,"ondrel_channels_json":)"
               R"("[{\"id\":\"a\",\"soundId\":\"rain\",\"volume\":0.5},)"
               R"({\"id\":\"b\",\"soundId\":\"fire\",\"volume\":0.0}]"})");
}

int runsFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
}

struct EndCase {
    const char* name;
    int signal;
    int runs;
};

class EndBySignal : public testing::TestWithParam<EndCase> {};

TEST_P(EndBySignal, ExitsCleanlyWithEveryAcknowledgedChangeOnDisk) {
    Folder config;
    saveStartingBoard(config);
    std::mt19937 random(77);
    // make test takes a short look; VELKIN_END_RUNS sets a longer one (bench/program_end.sh).
    const int runs = runsFromEnvironment("VELKIN_END_RUNS", GetParam().runs);
    int acknowledged = 0;
    Clock::duration longestEnd{};
    for (int run = 0; run < runs; ++run) {
        const std::optional<std::string> before = fileState(config.path);
        const Finished finished =
            runHarness(config.configHome.path(), "--end", static_cast<unsigned>(run),
                       randomLifetime(random), GetParam().signal);
        ASSERT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 0)
            << "run " << run << ": status " << finished.status << "; stderr: " << finished.errors;
        const auto acks = linesTagged(finished.output, "ACK");
        const auto ends = linesTagged(finished.output, "END");
        ASSERT_EQ(ends.size(), 1u) << "run " << run;
        acknowledged += static_cast<int>(acks.size());
        const std::optional<std::string> expected = acks.empty() ? before : acks.back();
        ASSERT_TRUE(expected.has_value());
        ASSERT_EQ(ends[0], *expected) << "run " << run << ": the board changed after input stopped";
        ASSERT_EQ(fileState(config.path), expected)
            << "run " << run << ": an acknowledged change is not on disk";
        ASSERT_EQ(config.corruptCopies(), 0);
        longestEnd = std::max(longestEnd, finished.afterSignal);
    }
    std::printf("%s: %d runs, %d changes acknowledged, all on disk; longest end %lld ms\n",
                GetParam().name, runs, acknowledged,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(longestEnd).count()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndBySignal,
                         testing::Values(EndCase{"SIGTERM", SIGTERM, 60},
                                         EndCase{"SIGINT", SIGINT, 20},
                                         EndCase{"SIGHUP", SIGHUP, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StallCase {
    const char* name;
    const char* mode;
    // 0 when every change was saved before the stall, 1 when some were given up.
    int status;
    // What standard error must say.
    std::vector<std::string> reports;
};

std::optional<std::string> startingState() {
    Folder config;
    saveStartingBoard(config);
    return fileState(config.path);
}

class EndWhileStalled : public testing::TestWithParam<StallCase> {};

TEST_P(EndWhileStalled, GivesUpSaysWhatAndExitsWithItsStatus) {
    Folder config;
    saveStartingBoard(config);
    const Finished finished =
        runHarness(config.configHome.path(), GetParam().mode, 1, 50ms, SIGTERM);
    ASSERT_TRUE(WIFEXITED(finished.status)) << "status " << finished.status;
    EXPECT_EQ(WEXITSTATUS(finished.status), GetParam().status);
    for (const std::string& report : GetParam().reports) {
        EXPECT_NE(finished.errors.find(report), std::string::npos)
            << "stderr lacks \"" << report << "\": " << finished.errors;
    }
    const auto acks = linesTagged(finished.output, "ACK");
    if (GetParam().status == 0 && !acks.empty()) {
        EXPECT_EQ(fileState(config.path), acks.back()) << "a status of 0, yet changes are lost";
    }
    if (std::string(GetParam().mode) == "--end=full-disk") {
        EXPECT_EQ(fileState(config.path), startingState()) << "a full disk changed the file";
        EXPECT_EQ(QDir(config.folder).entryList(QDir::Files), QStringList{"preferences.json"});
    }
    std::printf(
        "%s: ended %lld ms after SIGTERM\n", GetParam().name,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(finished.afterSignal).count()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndWhileStalled,
    testing::Values(StallCase{"PlayerNeverAnswers",
                              "--end=stalled-player",
                              1,
                              {"velkin-mixer: gave up waiting for operations", "setChannelVolume"}},
                    StallCase{"DiskNeverAnswers",
                              "--end=stalled-disk",
                              1,
                              {"velkin-mixer: gave up waiting for operations",
                               "velkin-mixer: the program did not finish ending in time"}},
                    StallCase{"TeardownNeverEnds",
                              "--end=slow-teardown",
                              0,
                              {"velkin-mixer: every change is saved; tearing down took too long"}},
                    StallCase{"DiskFull",
                              "--end=full-disk",
                              1,
                              {"velkin-mixer: the last changes could not be saved",
                               "No space left on device"}},
                    StallCase{"DiskFreedAtTheEnd", "--end=disk-freed-at-the-end", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
