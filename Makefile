# make run   - set up, build every program, set the installation up and start
#              the main program on its default data file
# make test  - set up, build and run every test
# make bench - build and run the benchmarks (optimised, no sanitizers)
# make fuzz  - build the fuzz harnesses with clang and libFuzzer and run each
#              for FUZZ_SECONDS (default 60); see tests/fuzz/README.md
# make monkey - a random person taps, types, drags and holds through the
#               sanitized program on a private X server for MONKEY_STEPS
#               (default 500) and stops at a sanitizer report, a crash or a
#               hang; MONKEY_SEED replays a run; see tests/monkey/README.md
# make tsan  - build the tests with ThreadSanitizer in place of the
#              AddressSanitizer in TSAN_DIR (default build-tsan) and run them;
#              make tsan-build only builds. Not part of CI

BUILD_DIR ?= build
RUN_DIR ?= build-run
BENCH_DIR ?= build-bench
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)
# Many tests mostly wait (on child processes, windows of other threads,
# timers), so twice as many run at once as there are cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
WERROR := $(if $(CI),ON,OFF)
# The test build compiles with clang: with precompiled headers and lld it
# builds the sanitized tree in less than half GCC's time. CC and CXX choose
# another compiler for a new build folder (a folder keeps the one it was
# first configured with): `make test CC=gcc CXX=g++ BUILD_DIR=build-gcc`.
TEST_CC := $(if $(filter default,$(origin CC)),clang,$(CC))
TEST_CXX := $(if $(filter default,$(origin CXX)),clang++,$(CXX))

.PHONY: all bootstrap configure build test run bench fuzz monkey tsan tsan-build clean

all: build

bootstrap:
	@bash scripts/bootstrap

# The test build keeps only line tables for debug information (-g1): sanitizer
# reports still name function, file and line, and each file compiles in about
# a sixth less time, with a fifth smaller objects to link. A build folder of
# your own (see README) keeps full -g for the debugger.
configure: bootstrap
	@CC=$(TEST_CC) CXX=$(TEST_CXX) cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	  -DVORBEL_SANITIZE=ON -DVORBEL_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# At exit LeakSanitizer matches fontconfig's allocations against the
# suppressions (platform/gui/gdi/Fonts.cpp), which starts the symbolizer: most
# of a second in every process that drew text. The suites run without it
# (leaks still fail them); failed suites run again with it for readable reports.
# The resource file limits how many desktop suites run at once. A failure's
# own output is shown at once too: a suite that failed by circumstance may
# pass when run again.
CTEST := ctest --resource-spec-file $(CURDIR)/cmake/TestResources.json
test: build
	@cd $(BUILD_DIR) && { LSAN_OPTIONS=symbolize=0 $(CTEST) --output-on-failure -j $(TEST_JOBS) || \
	  { echo "Failed suites again, with symbolized reports:"; $(CTEST) --rerun-failed --output-on-failure; exit 1; }; }

# ThreadSanitizer cannot share a program with AddressSanitizer, so its build
# has a folder of its own. It optimises a little (-O1): with every access
# instrumented, the unoptimised suite would run much slower. It runs with no
# suppressions: the only outside threads whose hand-overs ThreadSanitizer
# cannot see, Pango's font threads (every thread its fontconfig font map
# starts, named in one table in platform/gui/gdi/Fonts.cpp), are left out
# where they start.
tsan-build: bootstrap
	@CC=$(TEST_CC) CXX=$(TEST_CXX) cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
	  -DVORBEL_SANITIZE=OFF -DVORBEL_TSAN=ON -DVORBEL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS)

tsan: tsan-build
	@cd $(TSAN_DIR) && $(CTEST) --output-on-failure -j $(TEST_JOBS)

# The program as a person runs it: optimised, without the sanitizers of the
# test build, in a folder of its own. Every program and library is built into
# one install folder, $(RUN_DIR)/bin, which the utility then sets up for the
# user's home (VORBEL_HOME) as an installer would: installation defaults, the
# quick entry's registration, the reminder service started. The documents
# folder is made on a fresh machine; vorbel creates its data file there.
run: bootstrap
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DVORBEL_SANITIZE=OFF -DVORBEL_TESTS=OFF -DVORBEL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(RUN_DIR) -j $(JOBS) --target installation
	@$(RUN_DIR)/bin/vbqutil startservice
	@mkdir -p "$${VORBEL_DOCUMENTS:-$$HOME/Documents}"
	@$(RUN_DIR)/bin/vorbel

bench: bootstrap
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DVORBEL_SANITIZE=OFF -DVORBEL_TESTS=OFF -DVORBEL_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/*_bench; do $$b; done

FUZZ_SECONDS ?= 60
fuzz: bootstrap
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash tests/fuzz/run-fuzzers

MONKEY_STEPS ?= 500
MONKEY_SIZE ?= mixed
monkey: build
	@MONKEY_STEPS=$(MONKEY_STEPS) MONKEY_SIZE=$(MONKEY_SIZE) BUILD_DIR=$(BUILD_DIR) bash tests/monkey/run-monkey

clean:
	@rm -rf $(BUILD_DIR) $(RUN_DIR) $(BENCH_DIR) $(TSAN_DIR)
