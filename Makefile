# Set-up and everyday commands. `make demo` installs what the programs need
# on a fresh Debian machine (as root), builds the programs alone and runs the
# demo; `make test` installs the test and sanitizer packages as well, builds
# everything and runs the whole test suite (and, after it, a short run of
# every fuzz harness). `make check` is the edit-test loop: the format and
# tidy checks and the plain suite, without the sanitizer builds and the
# fuzzers. `make bench` builds the micro-benchmarks of bench/micro and runs
# each briefly. `make regressions` runs the regression table of
# docs/regressions.md on the test collections beside the repository.

# What building the programs needs (search speaks HTTP itself); tarnix reads
# gzip and Zstandard files through zlib and libzstd and JSON-lines records
# through simdjson; the binary index files are packed with libstreamvbyte and
# checked with libdeflate's CRC-32.
DEMO_PACKAGES := flex libfl-dev cmake g++ make libstreamvbyte-dev zlib1g-dev libzstd-dev libsimdjson-dev \
  libdeflate-dev
# What the test suite, the sanitizer build, the fuzzers, the format and tidy
# checks and the micro-benchmarks need besides (GNU parallel runs a shard
# plan in a test; the search server's tests talk to it with cpp-httplib's
# client and load its pages in headless Chromium; gzip and zstd make the
# compressed fixtures).
# What `make python` needs besides: pybind11 and the Python headers for the
# extension module, setuptools, wheel and pip to install the package.
PYTHON_PACKAGES := pybind11-dev python3-dev python3-setuptools python3-wheel python3-pip
TEST_PACKAGES := $(DEMO_PACKAGES) $(PYTHON_PACKAGES) libgtest-dev clang libclang-rt-14-dev \
  libcpp-httplib-dev pkg-config python3 parallel clang-format clang-tidy libbenchmark-dev chromium \
  gzip zstd strace python3-pytest python3-pandas
BUILD_DIR ?= build
# Where `make python` installs the package: a virtual environment of
# Debian's python3 that sees its site packages (pandas, pytest).
PYTHON_ENV ?= .venv
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
BENCH_DIR ?= build-bench
# Seconds of measuring per micro-benchmark in `make bench` (Google
# Benchmark's --benchmark_min_time).
BENCH_SECONDS ?= 0.05
# Seconds each fuzz harness runs in `make fuzz`.
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings fail the build when CI is set (.ci/run sets it), not in local
# builds.
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps demo-deps python-deps build programs demo python test check lint lint-all tsan fuzz fuzz-short bench \
  regressions clean

all: build

# Installs the packages of the list $(1) that are missing (as root), or names the
# apt-get command to run.
define install_missing
	@missing=""; \
	for p in $(1); do \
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
endef

deps:
	$(call install_missing,$(TEST_PACKAGES))

demo-deps:
	$(call install_missing,$(DEMO_PACKAGES))

python-deps:
	$(call install_missing,$(DEMO_PACKAGES) $(PYTHON_PACKAGES))

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DBUILD_PYTHON=ON -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The programs alone, without the test suites (no GoogleTest needed),
# into the same folder as a full build.
programs: demo-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target programs

demo: programs
	bash sample/run_demo.sh $(BUILD_DIR)/bin

# The Python package (python/): its extension module built in BUILD_DIR
# and the package installed by Debian's pip into the virtual environment
# PYTHON_ENV (made without a pip of its own; it sees Debian's site
# packages), so that no system folder is written and no network is needed.
python: python-deps
	/usr/bin/python3 -m venv --system-site-packages --without-pip $(PYTHON_ENV)
	TARLET_CMAKE_BUILD=$(abspath $(BUILD_DIR)) TARLET_JOBS=$(JOBS) /usr/bin/python3 -m pip \
	  --python $(PYTHON_ENV)/bin/python3 install --no-build-isolation --no-deps --no-index ./python
	@echo "tarlet installed: $(PYTHON_ENV)/bin/python3 -c 'import tarlet'"

# The whole suite, then again built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any sanitizer report fails the run.
test: build
	$(MAKE) lint
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_SANITIZERS=ON -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) tsan
	$(MAKE) fuzz-short

# The folders whose files the format and tidy checks (test-support/lint.sh)
# cover: every folder of C++ code, in `make test` as in `make lint-all`.
ALL_SOURCE_DIRS := base error-messages concurrency platform connection-server text-analysis index-text index-model index-binary \
  index-directory index-passes index-build tarnix ranking retrieval marlet record-input evaluation-measures evaluate \
  collection-splitters fusion fuse search-engine search-web search \
  stopword python test-support bad-input-tests same-output-tests fuzz bench/micro
LINT_DIRS ?= $(ALL_SOURCE_DIRS)

# The edit-test loop: the format and tidy checks, then the plain suite of
# BUILD_DIR alone (no sanitizer build, no fuzz run).
check: build
	$(MAKE) lint
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# clang-format must leave every file as it is and clang-tidy (.clang-tidy)
# must find nothing; either finding fails the run.
lint: build
	bash test-support/lint.sh $(BUILD_DIR) $(LINT_DIRS)

lint-all: build
	bash test-support/lint.sh $(BUILD_DIR) $(ALL_SOURCE_DIRS)

# The threaded code built with ThreadSanitizer (clang): the thread utilities
# tests, the end-to-end runs of tarnix and marlet with several --jobs, those
# of an index in shards and those of search (snippets on several threads,
# the threaded server), and the Python package's batch runs on threads. A
# race report ends the reporting program with status 66, which fails the
# comparison with the one-thread run.
tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DENABLE_THREAD_SANITIZER=ON -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target concurrency_test same_output_test search_test \
	  query_builder_test index_passes_test retrieval_test platform_test connection_server_test python_bindings_test
	TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --test-dir $(TSAN_DIR) --output-on-failure \
	  -j $(JOBS) -R '^(OrderedPipelineTest|OrderedJobsTest|ParallelForTest|Collections/SameOutputTest|SearchTest|SearchServerTest|ConnectionServerTest|ShardedIndexTest|ModelSumsTest|IndexSessionTest)'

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

# The micro-benchmarks of bench/micro (Google Benchmark), built in release
# mode without the test suites and each run briefly; a longer run:
# make bench BENCH_SECONDS=1. For figures to compare, run on a quiet machine.
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
	  -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target micro_benchmarks
	$(BENCH_DIR)/bin/micro_benchmarks --benchmark_min_time=$(BENCH_SECONDS)

# The regression table of docs/regressions.md: every collection and model
# from the raw files in DATA_DIR, each figure compared with the table's to its
# four decimals (bench/regressions.sh); a difference fails the run.
DATA_DIR ?= ../shared/data
regressions: build
	bash bench/regressions.sh $(BUILD_DIR)/bin $(DATA_DIR)

clean:
	rm -rf $(BUILD_DIR) build-* demo-run
