# Set-up and everyday commands. `make demo` and `make test` install what a
# fresh Debian machine lacks (as root), configure, build, then run the demo or
# the whole test suite (and, after it, a short run of every fuzz harness).

PACKAGES := flex libfl-dev cmake g++ make libgtest-dev clang libclang-rt-14-dev parallel
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
# Seconds each fuzz harness runs in `make fuzz`.
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps build demo test tsan fuzz fuzz-short clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing || exit 1; \
	  else \
	    echo "Missing packages. Run:"; \
	    echo "  sudo apt-get update && sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	bash sample/run_demo.sh $(BUILD_DIR)/bin

# The whole suite, then again built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any sanitizer report fails the run.
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_SANITIZERS=ON -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) tsan
	$(MAKE) fuzz-short

# The threaded code built with ThreadSanitizer (clang): the thread utilities
# tests and the end-to-end runs of tarnix and marlet with several --jobs,
# whole collections and shards. A
# race report ends the reporting program with status 66, which fails the
# comparison with the one-thread run.
tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DENABLE_THREAD_SANITIZER=ON -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target base_test same_output_test query_builder_test
	TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --test-dir $(TSAN_DIR) --output-on-failure \
	  -j $(JOBS) -R '^(OrderedPipelineTest|OrderedJobsTest|ParallelForTest|Collections/SameOutputTest|ShardedIndexTest)'

# The libFuzzer harnesses of fuzz/, built with clang, each run for
# FUZZ_SECONDS (all at once); any finding fails the run. Working corpora,
# findings and logs stay in $(FUZZ_DIR)/fuzz-work.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_FUZZERS=ON -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	bash fuzz/run_fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

fuzz-short:
	$(MAKE) fuzz FUZZ_SECONDS=10

clean:
	rm -rf $(BUILD_DIR) build-* demo-run
