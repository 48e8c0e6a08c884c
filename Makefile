# The set-up commands `make demo` and `make test`, and `make bench`; for
# developers `make check`, `make format`, `make format-check` and `make tidy`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
NO_BOARD_BUILD ?= build-no-board
JOBS       ?= $(shell nproc)

.PHONY: all deps build demo package test test-plain test-asan test-no-board test-clang bench \
        check format format-check tidy bench-tracking

all: build

# Debian packages by purpose: building and running need the build set
# (scripts/packages-build.txt); the tests and the bench add the test set.
PACKAGE_SETS = build
test test-plain test-asan test-no-board test-clang bench bench-tracking: PACKAGE_SETS = build test
# A new build folder leaves the tests out until `make test` asks for them;
# one that has a configuration keeps its choice.
TESTING = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF)
test-plain: TESTING = -DBUILD_TESTING=ON

deps:
	scripts/install-deps $(PACKAGE_SETS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TESTING)
	cmake --build $(BUILD) -j$(JOBS)

# The tracker on its simulated camera mount.
demo: build
	scripts/demo $(BUILD)

# The Debian package, $(BUILD)/orvisto_VERSION_ARCH.deb (cmake/install.cmake).
package: build
	cmake --build $(BUILD) --target package

# Every test, then every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the build without the board: each stage
# runs whatever the others gave, and the end says which failed (status 1
# then). GUI tests start their own Xvfb servers.
test: deps
	scripts/run-stages plain '$(MAKE) test-plain' asan '$(MAKE) test-asan' \
	  no-board '$(MAKE) test-no-board' clang '$(MAKE) test-clang'

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The sanitized programs run several times slower: half as many tests at once
# leave the real-time tests on the emulated desk the time a webcam gives.
ASAN_TEST_JOBS ?= $(shell echo $$(( ($(JOBS) + 1) / 2 )))
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORVISTO_SANITIZE=ON -DBUILD_TESTING=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(ASAN_TEST_JOBS)

# The build without the board's firmware and simulated microcontroller
# (ORVISTO_BOARD=OFF), from a fresh folder, with its unit tests. Configure
# is told that there is no AVR compiler and no simavr, so that it must get
# by without them even where they are installed.
test-no-board: deps
	rm -rf $(NO_BOARD_BUILD)
	cmake -S . -B $(NO_BOARD_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DORVISTO_BOARD=OFF -DAVR_GCC=/nonexistent/avr-gcc -DSIMAVR_INCLUDE_DIR=/nonexistent \
	  -DSIMAVR_LIBRARY=/nonexistent/libsimavr.so
	cmake --build $(NO_BOARD_BUILD) -j$(JOBS)
	test ! -e $(NO_BOARD_BUILD)/board/orvisto-board.elf
	test ! -e $(NO_BOARD_BUILD)/orvisto-board-sim
	cd $(NO_BOARD_BUILD) && ctest --output-on-failure -j$(JOBS) -L unit

# The same build under clang, with the unit tests.
test-clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	cmake --build $(CLANG_BUILD) -j$(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j$(JOBS) -L unit

# The edit-compile-test loop: builds what changed in an existing build folder
# and runs the unit tests, no GUI tests, no apt.
check:
	@test -f $(BUILD)/CMakeCache.txt || { echo "no build in $(BUILD): run make test once"; exit 1; }
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest -j$(JOBS) -L unit --output-on-failure

# Every tracked C and C++ source, to .clang-format's style.
FORMAT_SOURCES = git ls-files -z -- '*.c' '*.h' '*.cpp' '*.hpp'
format:
	$(FORMAT_SOURCES) | xargs -0 clang-format -i
format-check:
	$(FORMAT_SOURCES) | xargs -0 clang-format --dry-run --Werror

# .clang-tidy's checks over the product code, from the build's
# compile_commands.json.
TIDY_FOLDERS = Code|Common|Rig|Sim|Board|Tune|Doctor|Viewer|Follow
tidy:
	@test -f $(BUILD)/compile_commands.json || { echo "no $(BUILD)/compile_commands.json: run make build"; exit 1; }
	run-clang-tidy -quiet -p $(BUILD) -j$(JOBS) '^$(CURDIR)/($(TIDY_FOLDERS))/'

# How fast the vision step runs against the same pipeline in Python (cv2),
# and the whole loop on file sources. Prints tables and writes them as CSV
# into $(BUILD)/bench; asserts nothing. BENCH_BASELINE=label=path/orvisto-sim
# runs another build's loop in turn with ours.
BENCH_PHOTO       ?= /usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg
BENCH_LOOP_FRAMES ?= 10000
BENCH_BASELINE    ?=
bench: build
	cmake --build $(BUILD) --target vision_bench -j$(JOBS)
	$(BUILD)/bench/vision_bench --photo $(BENCH_PHOTO) --peer DevTools/Bench/vision_peer.py \
	  --python /usr/bin/python3 --csv $(BUILD)/bench/vision-bench.csv
	/usr/bin/python3 DevTools/Bench/loop_bench.py $(BUILD)/bench/loop-bench.csv $(BENCH_LOOP_FRAMES) \
	  $(BENCH_PHOTO) ours=$(BUILD)/orvisto-sim $(BENCH_BASELINE)
	$(MAKE) bench-tracking

# How well each controller tracks, on orvisto-desk: the tracker, the
# peers' reference laws and the follower for each target motion at several
# camera latencies and servo speeds, on the clean desk and in the room
# (--room). Writes $(BUILD)/bench/tracking.csv, tracking-runs.csv and
# tracking-step.png; asserts nothing. BENCH_TRACKING=--full runs every
# motion at every latency and speed on both desks (the default runs the row
# and the column through the middle, and each controller's own condition in
# the room).
BENCH_TRACKING ?=
bench-tracking: build
	cmake --build $(BUILD) --target orvisto-desk desk-reference-law Orvisto orvisto-follow -j$(JOBS)
	/usr/bin/python3 DevTools/Bench/tracking/tracking_bench.py $(BUILD) $(BENCH_TRACKING)
