# Two set-up commands for a fresh Debian machine: `make demo` and `make test`.
# One job more than the 2 cores of the machines it is made for: links, and tests that wait on
# pauses, the loopback site or Wine, would otherwise leave a core idle.
JOBS ?= 3
PLAIN := build/plain
ASAN  := build/asan
# The plain build is one build for everything: `make demo`, `make check` and `make test` use it
# as it is, so none of them compiles a file another one has compiled. Its warnings stay
# warnings (a user's build never fails on a new compiler's warning); the sanitizer and Windows
# builds, which only the test suite makes, turn them into errors.
STRICT := -DKB_WERROR=ON

.PHONY: setup build build-asan win demo check test fuzz bench package package-win emulator clean

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(PLAIN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_WERROR=OFF \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
	@cmake --build $(PLAIN) -j $(JOBS)

# The sanitizer build uses clang, which also builds the libFuzzer targets. Line tables are
# enough debug information for the sanitizers' reports (file and line of every frame).
build-asan: setup
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKB_SANITIZE=ON -DKB_FUZZ=ON $(STRICT) \
	  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

# Windows programs (32-bit, the ones users take), the emulated PVRUSB.DLL and the unit tests,
# cross-built with MinGW-w64. The Windows tests may also build build/win64 (tests/windows/wintest).
# On a machine that runs no 32-bit x86 programs the tests run the x86-64 build instead, so
# here only the three programs users take are built (their headers are still checked).
win: setup
	@cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake $(STRICT) >/dev/null
	@if scripts/x86-32-probe; then cmake --build build/win -j $(JOBS); \
	 else cmake --build build/win -j $(JOBS) --target kavreltoxml boxferry pvrusb; fi

demo: build
	@scripts/demo $(PLAIN)

# The quick loop: the plain programs and their tests, nothing else.
check: build
	@ctest --test-dir $(PLAIN) -j $(JOBS) --output-on-failure

test: build build-asan win
	@echo "== tests (plain build) =="
	@ctest --test-dir $(PLAIN) -j $(JOBS) --output-on-failure
	@echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure
	@echo "== tests (Windows build under Wine) =="
	@JOBS=$(JOBS) tests/windows/wintest build/win $(PLAIN)

# What users install comes from optimised builds of the two programs (and their manual pages)
# alone, no tests: the Debian packages kavreltoxml and boxferry (build/release/packages/,
# hardened, stripped) and the Windows zip (build/win-release/packages/, stripped); the tests
# keep their own builds. The install step needs nothing more built than these targets.
RELEASE_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF -DKB_WERROR=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
# A packager's build needs the build's tools alone: `scripts/setup package` installs no test tool.
package:
	@scripts/setup package
	@cmake -S . -B build/release $(RELEASE_CONFIG) >/dev/null
	@cmake --build build/release -j $(JOBS) --target kavreltoxml boxferry man_pages
	@cd build/release && cpack -G DEB

package-win:
	@scripts/setup package-win
	@cmake -S . -B build/win-release $(RELEASE_CONFIG) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
	@cmake --build build/win-release -j $(JOBS) --target kavreltoxml boxferry
	@cd build/win-release && cpack -G ZIP

# The emulated receiver library (a receiver whose disk is a folder), to try boxferry without a
# receiver: `make emulator DIR=~/pvrsim` puts libpvrusb.so into that folder, never into one the
# system's loader searches by itself (no package ships it).
emulator:
	@scripts/setup package
	@test -n "$(DIR)" || { echo "make emulator DIR=FOLDER: name the folder for libpvrusb.so" >&2; exit 2; }
	@scripts/install-emulator --check "$(DIR)"
	@cmake -S . -B build/release $(RELEASE_CONFIG) >/dev/null
	@cmake --build build/release -j $(JOBS) --target pvrusb
	@scripts/install-emulator build/release/bin/libpvrusb.so "$(DIR)"

fuzz: build-asan
	@scripts/fuzz $(ASAN)

bench: build
	@scripts/bench $(PLAIN)

clean:
	rm -rf build
