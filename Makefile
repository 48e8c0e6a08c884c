# The set-up commands `make demo` and `make test`, and `make bench`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

.PHONY: all deps build demo test test-asan bench

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

# The tracker on its simulated camera mount.
demo: build
	scripts/demo $(BUILD)

# Every test, then every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer. GUI tests start their own Xvfb servers.
test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) test-asan

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORVISTO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

# How fast the vision step runs against the same pipeline in Python (cv2),
# and the whole loop on file sources. Prints tables and writes them as CSV
# into $(BUILD)/bench; asserts nothing. BENCH_BASELINE=label=path/orvisto-sim
# runs another build's loop in turn with ours.
BENCH_PHOTO       ?= /usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png
BENCH_LOOP_FRAMES ?= 10000
BENCH_BASELINE    ?=
bench: build
	cmake --build $(BUILD) --target vision_bench -j$(JOBS)
	$(BUILD)/bench/vision_bench --photo $(BENCH_PHOTO) --peer bench/vision_peer.py \
	  --python /usr/bin/python3 --csv $(BUILD)/bench/vision-bench.csv
	/usr/bin/python3 bench/loop_bench.py $(BUILD)/bench/loop-bench.csv $(BENCH_LOOP_FRAMES) \
	  $(BENCH_PHOTO) ours=$(BUILD)/orvisto-sim $(BENCH_BASELINE)
