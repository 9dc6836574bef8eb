// Kills the store harness at random instants and checks that the preferences file always
// parses and holds the state the harness last finished saving, or one it had started.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#ifndef STORE_CRASH_HARNESS
#error "STORE_CRASH_HARNESS must name the harness executable"
#endif

namespace {

struct RunOutput {
    std::vector<std::string> started; // since the last SAVED line
    std::optional<std::string> lastSaved;
    int saves = 0;
};

RunOutput parse(const std::string& output) {
    RunOutput run;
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
    return run; // a line cut by the kill has no newline and is ignored
}

// Runs the harness until `lifetime` after it is ready (its first line) and kills it;
// returns what it printed.
std::string runAndKill(const QString& configHome, unsigned seed,
                       std::chrono::milliseconds lifetime) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::setenv("XDG_CONFIG_HOME", configHome.toLocal8Bit().constData(), 1);
        const std::string seedText = std::to_string(seed);
        ::execl(STORE_CRASH_HARNESS, STORE_CRASH_HARNESS, seedText.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[65536];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ready = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) > 0) {
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            output.append(buffer, got);
            if (!ready && output.find('\n') != std::string::npos) {
                ready = true;
                deadline = std::chrono::steady_clock::now() + lifetime;
            }
        }
    }
    EXPECT_TRUE(ready) << "the harness did not start within 10 s";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the harness ended by itself, status " << status;
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, got);
    ::close(pipeFds[0]);
    return output;
}

// The state in the file, in the harness's form; nothing when there is no file. Before the
// first save has finished, the file may hold the theme index without a board (the index
// is written first): that is shown as "<theme> <no board>".
std::optional<std::string> fileState(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    EXPECT_TRUE(document.isObject()) << "the file does not parse";
    const QJsonObject values = document.object();
    const std::string theme = std::to_string(values.value("ondrel_theme_index").toInteger());
    if (!values.contains("ondrel_channels_json"))
        return theme + " <no board>";
    return theme + ' ' + values.value("ondrel_channels_json").toString().toStdString();
}

std::string themeOf(const std::string& state) {
    return state.substr(0, state.find(' '));
}

TEST(StoreCrash, TheFileAlwaysHoldsACompletedOrStartedSave) {
    QTemporaryDir configHome;
    const QString folder = configHome.path() + "/velkin-mixer";
    const QString path = folder + "/preferences.json";
    std::mt19937 random(4242);
    std::optional<std::string> before; // the file's state before each run
    int saves = 0;
    for (unsigned run = 0; run < 200; ++run) {
        const auto lifetime =
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(random));
        const RunOutput out = parse(runAndKill(configHome.path(), run, lifetime));
        saves += out.saves;

        std::set<std::string> allowed(out.started.begin(), out.started.end());
        if (out.lastSaved)
            allowed.insert(*out.lastSaved);
        else if (before)
            allowed.insert(*before);
        const std::optional<std::string> after = fileState(path);
        if (after && after->ends_with(" <no board>")) {
            // Only the theme of the first save reached the disk; the board restored from
            // it is a freshly seeded one, as before that save.
            ASSERT_EQ(saves, 0) << "run " << run << ": the board vanished after a save";
            std::set<std::string> themes{"0"};
            for (const std::string& state : allowed)
                themes.insert(themeOf(state));
            ASSERT_TRUE(themes.count(themeOf(*after))) << "run " << run << ": " << *after;
        } else if (!after) {
            ASSERT_FALSE(out.lastSaved) << "run " << run << ": saved, yet there is no file";
            ASSERT_FALSE(before) << "run " << run << ": the file disappeared";
        } else {
            ASSERT_TRUE(allowed.count(*after))
                << "run " << run << ": the file holds a state never saved or started: " << *after;
        }
        ASSERT_EQ(QDir(folder).entryList({"*corrupt*"}, QDir::Files).size(), 0);
        before = after;
    }
    EXPECT_GT(saves, 0) << "the harness never finished a save before being killed";
    std::printf("completed saves seen across 200 runs: %d\n", saves);
}

} // namespace
