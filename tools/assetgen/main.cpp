// velkin-assetgen OUTPUT_DIR [FILE...]
// Writes the program's sound loops to OUTPUT_DIR/audio and its theme images to
// OUTPUT_DIR/themes, all from one fixed seed; naming files limits the run to those.
#include "generate_sound.h"
#include "sound_catalog.h"
#include "themes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace velkin;
namespace fs = std::filesystem;

// Shared by all sounds; generateSound mixes each sound's id into it, so changing it changes every
// sound's random sequence.
constexpr std::uint64_t masterSeed = 0x56454C4B494E31ULL;

struct Job {
    // The output file's name, matched against the command line and printed in front of errors.
    std::string name;
    std::function<std::string()> run; // returns its line of the report
};

std::string describe(const assetgen::SoundReport& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%-18s %8.1f KB %6.2f s %7.2f LUFS %6.2f dBTP  seam %.4f  largest step %.4f"
                  "  starts at %zu, correlation %.3f",
                  r.file.c_str(), r.bytes / 1024.0, r.seconds, r.lufs, r.truePeakDb, r.seamJump,
                  r.largestInnerJump, r.startFrame, r.likeness);
    return line;
}

std::vector<Job> allJobs(const fs::path& out) {
    std::vector<Job> jobs;
    for (const auto& sound : soundCatalog) {
        // The reference is to the catalogue's own entry, which must outlive the job, while the
        // path is copied so that the job does not depend on this function's parameter.
        jobs.push_back({std::string(sound.file), [&sound, out] {
                            return describe(assetgen::generateSound(sound.id, sound.file,
                                                                    out / "audio", masterSeed));
                        }});
    }
    for (const auto& theme : boardThemes) {
        jobs.push_back({std::string(theme.image), [&theme, out] {
                            const auto path = out / "themes" / std::string(theme.image);
                            assetgen::writeTheme(theme.image, path);
                            return std::string(theme.image) + "  " +
                                   std::to_string(fs::file_size(path) / 1024) + " KB";
                        }});
    }
    return jobs;
}

std::vector<Job> selected(std::vector<Job> jobs, const std::vector<std::string>& names) {
    if (names.empty()) {
        return jobs;
    }
    // What remains keeps the catalogue's order, and a file named twice still runs once.
    std::erase_if(jobs, [&](const Job& j) {
        return std::find(names.begin(), names.end(), j.name) == names.end();
    });
    return jobs;
}

// Runs the jobs on all cores; each job is independent and seeded by its own name, so the
// order in which they finish changes nothing in the files.
bool runAll(const std::vector<Job>& jobs, std::vector<std::string>& lines) {
    // Sized before any thread starts, so each worker writes only its own job's slot and needs no
    // lock, and the vector never reallocates under them.
    lines.assign(jobs.size(), {});
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    std::mutex errorLock;
    auto worker = [&] {
        // The atomic increment gives each index to one worker. With 3 jobs and 2 threads it hands
        // out 0 to 4, and drawing 3 or 4 ends a worker.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            // An exception leaving a thread's function would terminate the process. Caught here, a
            // failure costs only its own job: the worker goes on to the next one and the failed
            // job's line stays empty.
            try {
                lines[i] = jobs[i].run();
            } catch (const std::exception& e) {
                std::lock_guard lock(errorLock);
                std::fprintf(stderr, "velkin-assetgen: %s: %s\n", jobs[i].name.c_str(), e.what());
                ok = false;
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; one worker still runs then.
    const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    // The workers hold references to this function's locals, so all must finish before it returns.
    for (auto& t : pool) {
        t.join();
    }
    return ok;
}

} // namespace

// Exit status is 0 when every job succeeded, 1 when at least one failed, and 2 when the arguments
// were rejected.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velkin-assetgen OUTPUT_DIR [FILE...]\n");
        return 2;
    }
    const fs::path out = argv[1];
    const std::vector<std::string> names(argv + 2, argv + argc);
    const auto jobs = selected(allJobs(out), names);
    // Checked before any directory is created or job started, so a mistyped name stops the run
    // with nothing written.
    for (const auto& name : names) {
        if (std::none_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.name == name; })) {
            std::fprintf(stderr, "velkin-assetgen: no sound or theme writes %s\n", name.c_str());
            return 2;
        }
    }
    fs::create_directories(out / "audio");
    fs::create_directories(out / "themes");
    assetgen::prepareImageWriting();
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    const bool ok = runAll(jobs, lines);
    // Printed in job order, whichever thread finished first; an empty line belongs to a job whose
    // error already went to stderr.
    for (const auto& line : lines) {
        if (!line.empty()) {
            std::printf("%s\n", line.c_str());
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("velkin-assetgen: %zu files in %.1f s\n", jobs.size(), took.count());
    return ok ? 0 : 1;
}
