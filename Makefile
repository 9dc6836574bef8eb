# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR := build
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all setup configure build run test bench fuzz screenshots soundcheck soundcheck-real package \
	format format-check tidy tidy-check clean

all: build

setup:
	@bash tools/setup.sh

configure: setup
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	    cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	@cmake --build $(BUILD_DIR)

run: build
	@$(BUILD_DIR)/velkin-mixer

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 900 -j2

# BASELINE=<another velkin-mixer> gives the program's figures for it as well.
bench: build
	@VELKIN_BENCH_BASELINE=$(BASELINE) bash bench/run-all.sh $(BUILD_DIR)

# The Debian package, in build/.
package: build
	@cd $(BUILD_DIR) && cpack

# Ten minutes for each fuzz target (the short runs are part of `make test`).
FUZZ_SECONDS ?= 600
fuzz: build
	@bash tests/fuzz/run.sh $(BUILD_DIR)/fuzz $(FUZZ_SECONDS)

screenshots: build
	@bash tools/screenshots.sh $(BUILD_DIR)

soundcheck: build
	@/usr/bin/python3 tools/soundcheck/soundcheck.py $(BUILD_DIR)/assets/audio --check \
	    --pictures $(BUILD_DIR)/soundcheck
	@/usr/bin/python3 tools/soundcheck/repeatcheck.py --check --pictures $(BUILD_DIR)/soundcheck \
	    --renderer $(BUILD_DIR)/tools/render/velkin-render --assets $(BUILD_DIR)/assets/audio

# The loops against real recordings of their kind, fetched from Debian packages into
# ~/.cache/velkin-mixer/real on first use (never into the tree), with pictures beside them.
soundcheck-real: build
	@/usr/bin/python3 tools/soundcheck/soundcheck.py $(BUILD_DIR)/assets/audio --real --detail \
	    --fetch-real --pictures $(BUILD_DIR)/soundcheck

# The C and C++ sources as .clang-format says: `format` rewrites them, `format-check` names
# each file and line that differs.
CLANG_FORMAT := clang-format-14
format: setup
	@git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 $(CLANG_FORMAT) -i
format-check: setup
	@git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 $(CLANG_FORMAT) --dry-run -Werror

# Names and braces as the .clang-tidy files say, with clang-tidy; both name each file and line
# with a finding. Only files whose content tools/style/tidy-passed does not hold as passing are
# checked (all of them when a .clang-tidy file changes): `tidy` adds what passes to that
# record, `tidy-check` (CI) leaves it as it is.
tidy: configure
	@/usr/bin/python3 tools/style/tidy.py $(BUILD_DIR) --record
tidy-check: configure
	@/usr/bin/python3 tools/style/tidy.py $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
