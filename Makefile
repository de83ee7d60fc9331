# Entry points for developers and CI. Every target installs what is missing from
# deps/debian.txt first, so a fresh machine needs nothing but this repository.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test test-asan bench fuzz clean format demo

all: build

deps:
	@missing=$$(grep -v -e '^#' -e '^$$' deps/debian.txt | while read -r p; do \
	    dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'install ok installed' || echo "$$p"; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The road of one job on a demo installation under the build folder: the window with a display,
# else the whole road printed (data/demo/demo.sh). Builds only what the demo uses.
# RELEASE=7.0 runs it with the 7.0 plug-in (lib/release70/QZLB27C.so).
RELEASE ?= 9.0
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target qzlb27_demo $(if $(filter 7.0,$(RELEASE)),qzlb27_host70)
	QZLB27_RELEASE=$(RELEASE) data/demo/demo.sh $(BUILD)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZLB27_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/deps/lsan-suppressions.txt \
	  ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZLB27_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

# libFuzzer targets of fuzz/ (clang, in a build folder of their own): each runs FUZZ_TIME seconds
# on its corpus, new inputs kept in $(BUILD_FUZZ)/corpus/<target>, findings written to
# $(BUILD_FUZZ)/artifacts/. FUZZ_TARGETS="wire_fuzz xml_fuzz" runs only those.
FUZZ_TIME    ?= 600
FUZZ_TARGETS ?= $(basename $(notdir $(wildcard fuzz/*_fuzz.cpp)))
fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQZLB27_FUZZ=ON -DQZLB27_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(FUZZ_TARGETS)
	@mkdir -p $(BUILD_FUZZ)/artifacts; failed=; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD_FUZZ)/corpus/$$t; \
	  echo "== $$t: $(FUZZ_TIME) s"; \
	  QT_QPA_PLATFORM=offscreen QRN_REGISTRY=$(CURDIR)/$(BUILD_FUZZ)/no-registry.ini \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp \
	    $(BUILD_FUZZ)/fuzz/$$t $(BUILD_FUZZ)/corpus/$$t fuzz/corpus/$$t \
	    -max_total_time=$(FUZZ_TIME) -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$(BUILD_FUZZ)/artifacts/$$t- || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "Findings in:$$failed (see $(BUILD_FUZZ)/artifacts)"; exit 1; fi

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) build-bench $(BUILD_FUZZ)
