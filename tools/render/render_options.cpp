/*
 * Turns the command-line words into one RenderOptions, or throws std::invalid_argument at the
 * first problem found. The parser walks the words once from left to right, so a repeated option
 * overwrites its earlier value while sound names accumulate. Numbers and sound ids are checked as
 * they are read. Rules that depend on several arguments together wait until the walk is over,
 * which lets options and sounds come in any order.
 */
#include "render_options.h"

#include "catalog/sound_catalog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace velkin::render {

const char* const renderUsage = R"(usage: velkin-render [options] SOUND... (catalog ids, or "all")

Plays each sound alone through the audio engine, offline, as the program plays it at 48 kHz,
and writes what it renders.

  --minutes M          length of each render (default 10)
  --seconds S          the same in seconds
  --exact              play the exact endless loop (variation off)
  --seed N             the variation's seed (above 0; default: a new one every run)
  --gain G             the voice's gain (default 1)
  --handover-after S   seconds played from the file before the clip is waited for (0.5)
  --pcm16              16-bit WAV instead of 32-bit float
  --assets DIR         the sound files (default: this build's)
  --out FILE           one sound: a WAV file, or - for raw 32-bit float stereo on stdout
  --out-dir DIR        each sound to DIR/<id>.wav
)";

namespace {

double number(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // std::stod stops quietly at the first character it can't use, so the consumed length is
    // compared: "10m" gives 10 with 2 of 3 characters used and is refused. It also parses "inf"
    // and "nan", which the finite test turns away.
    if (used != text.size() || !std::isfinite(value)) {
        throw std::invalid_argument(option + " wants a number, not \"" + text + "\"");
    }
    return value;
}

std::uint64_t whole(const std::string& option, const std::string& text) {
    // std::stoull would accept a minus sign and wrap it, making "-1" 18446744073709551615, so only
    // digits may reach it.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    try {
        if (digits) {
            return std::stoull(text);
        }
    } catch (const std::out_of_range&) {
    }
    throw std::invalid_argument(option + " wants a whole number, not \"" + text + "\"");
}

bool isCatalogSound(const std::string& id) {
    return std::any_of(soundCatalog.begin(), soundCatalog.end(),
                       [&](const SoundPreset& preset) { return preset.id == id; });
}

// Keeps command-line order and repeats. "all" is replaced here by the catalog's ids, so later
// checks count real sounds.
void addSound(RenderOptions& options, const std::string& id) {
    if (id == "all") {
        for (const SoundPreset& preset : soundCatalog) {
            options.sounds.emplace_back(preset.id);
        }
        return;
    }
    if (!isCatalogSound(id)) {
        throw std::invalid_argument("no catalog sound is called \"" + id + "\"");
    }
    options.sounds.push_back(id);
}

void checkOutput(const RenderOptions& options) {
    if (options.sounds.empty()) {
        throw std::invalid_argument("name at least one sound");
    }
    // Equal emptiness means both were given or neither was; exactly one destination passes.
    if (options.out.empty() == options.outDir.empty()) {
        throw std::invalid_argument("give either --out or --out-dir");
    }
    if (!options.out.empty() && options.sounds.size() != 1) {
        throw std::invalid_argument("--out takes one sound; use --out-dir for several");
    }
    if (options.job.seconds <= 0.0) {
        throw std::invalid_argument("the render must last some time");
    }
    // Tested after narrowing to float, so a tiny positive gain such as 1e-60, which becomes 0, is
    // refused too.
    if (!(options.job.gain > 0.0f)) {
        throw std::invalid_argument("--gain must be above 0");
    }
}

} // namespace

RenderOptions parseRenderOptions(const std::vector<std::string>& args,
                                 const std::string& defaultAssetDir) {
    RenderOptions options;
    options.assetDir = defaultAssetDir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i onto the option's value, so the loop's own increment then steps past it. The
        // next word is taken whatever it looks like, even with leading dashes. arg still refers to
        // the option's name afterwards, which the error messages rely on.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(arg + " wants a value");
            }
            return args[++i];
        };
        if (arg == "--minutes") {
            // Shares one field with --seconds, so the later of the two wins; 1.5 minutes is stored
            // as 90.
            options.job.seconds = 60.0 * number(arg, value());
        } else if (arg == "--seconds") {
            options.job.seconds = number(arg, value());
        } else if (arg == "--exact") {
            options.job.vary = false;
        } else if (arg == "--seed") {
            options.job.seed = whole(arg, value());
            if (*options.job.seed == 0) {
                // The engine takes 0 for a new seed every run.
                throw std::invalid_argument("--seed wants a whole number above 0");
            }
        } else if (arg == "--gain") {
            options.job.gain = static_cast<float>(number(arg, value()));
        } else if (arg == "--handover-after") {
            // A negative time counts as 0 instead of being an error.
            options.job.handoverAfterSeconds = std::max(0.0, number(arg, value()));
        } else if (arg == "--pcm16") {
            options.samples = RenderOutput::Samples::Pcm16;
        } else if (arg == "--assets") {
            options.assetDir = value();
        } else if (arg == "--out") {
            options.out = value();
        } else if (arg == "--out-dir") {
            options.outDir = value();
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument("unknown option " + arg);
        } else {
            addSound(options, arg);
        }
    }
    checkOutput(options);
    return options;
}

} // namespace velkin::render
