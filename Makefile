# Two set-up commands for a fresh Debian machine: `make demo` and `make test`.
# One job more than the 2 cores of the machines it is made for: links, and tests that wait on
# pauses, the loopback site or Wine, would otherwise leave a core idle.
JOBS ?= 3
PLAIN := build/plain
ASAN  := build/asan
# Warnings are errors for the test suite and CI only; a user's build never fails on a new
# compiler's warning.
WERROR := -DKB_WERROR=OFF
test: WERROR := -DKB_WERROR=ON

.PHONY: setup build build-asan win demo test fuzz bench package package-win clean

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(PLAIN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
	@cmake --build $(PLAIN) -j $(JOBS)

# The sanitizer build uses clang, which also builds the libFuzzer targets. Line tables are
# enough debug information for the sanitizers' reports (file and line of every frame).
build-asan: setup
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKB_SANITIZE=ON -DKB_FUZZ=ON $(WERROR) \
	  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

# Windows programs (32-bit, the ones users take), the emulated PVRUSB.DLL and the unit tests,
# cross-built with MinGW-w64. The Windows tests may also build build/win64 (tests/windows/wintest).
# On a machine that runs no 32-bit x86 programs the tests run the x86-64 build instead, so
# here only the three programs users take are built (their headers are still checked).
win: setup
	@cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake $(WERROR) >/dev/null
	@if scripts/x86-32-probe; then cmake --build build/win -j $(JOBS); \
	 else cmake --build build/win -j $(JOBS) --target kavreltoxml boxferry pvrusb; fi

demo: build
	@scripts/demo $(PLAIN)

test: build build-asan win
	@echo "== tests (plain build) =="
	@ctest --test-dir $(PLAIN) -j $(JOBS) --output-on-failure
	@echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure
	@echo "== tests (Windows build under Wine) =="
	@JOBS=$(JOBS) tests/windows/wintest build/win $(PLAIN)

# The Debian package (build/plain/packages/) and the Windows zip (build/win/packages/).
package: build
	@cd $(PLAIN) && cpack -G DEB

package-win: win
	@cd build/win && cpack -G ZIP

fuzz: build-asan
	@scripts/fuzz $(ASAN)

bench: build
	@scripts/bench $(PLAIN)

clean:
	rm -rf build
