# The two set-up commands: `make run` and `make test`. Each target installs
# first what it needs and is missing (scripts/install-deps.sh, by purpose):
# `make run` only the compiler, CMake, Ninja, Qt and GLib. `make bench` runs
# the benchmarks (the Windows window's under Wine); `make package` builds the
# .deb and the Windows zips and installer.
CMAKE_FLAGS ?=
RELEASE := build/release
TEST := build/test
WIN64 := build/win64
WIN32 := build/win32

.PHONY: all deps-run deps-windows deps-test deps-package deps-bench deps-screenshot run test \
    test-tree test-windows test-m32 test-deb check-debian13 check-run-debian12 check-x86 bench \
    screenshot package load-test clean

all: run

# Each purpose's set holds run's, which goes first; the others wait for the
# set they build on, so that two installs never run at once under make -j.
deps-run:
	@bash scripts/install-deps.sh run
deps-windows: deps-run
	@bash scripts/install-deps.sh windows
deps-test: deps-windows
	@bash scripts/install-deps.sh test
deps-package: deps-windows
	@bash scripts/install-deps.sh package
deps-bench: deps-windows
	@bash scripts/install-deps.sh bench
deps-screenshot: deps-run
	@bash scripts/install-deps.sh screenshot

# The release tree builds no benchmark unless `make bench` turns them on.
$(RELEASE)/build.ninja: | deps-run
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	    -DRECJOIN_BUILD_BENCH=OFF $(CMAKE_FLAGS)

# The native Windows program, cross-built with mingw-w64 for x64 and for x86;
# the x64 tree makes the installer, which carries the programs of both.
$(WIN64)/build.ninja: | deps-windows
	cmake -S . -B $(WIN64) -G Ninja --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DBUILD_TESTING=OFF -DRECJOIN_BUILD_UI=OFF -DRECJOIN_WINDOWS_X86_BUILD=$(CURDIR)/$(WIN32) $(CMAKE_FLAGS)

# The x86 tree builds the window tests too (make package and make check-x86).
WIN32_TESTS := -DBUILD_TESTING=ON -DRECJOIN_GTEST_SOURCE=/usr/src/googletest
$(WIN32)/build.ninja: | deps-windows
	cmake -S . -B $(WIN32) -G Ninja --toolchain cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release \
	    $(WIN32_TESTS) -DRECJOIN_BUILD_UI=OFF -DRECJOIN_BUILD_BENCH=OFF $(CMAKE_FLAGS)

# The program and the command line, nothing else.
run: deps-run $(RELEASE)/build.ninja
	cmake --build $(RELEASE) --target recjoin recjoin-cli
	./$(RELEASE)/app/recjoin

# Every tree the tests run from is configured on every run (cheap, and a
# changed option such as warnings as errors always applies) and built here
# with all cores, before ctest, which only runs what they hold: a test whose
# tree is missing fails naming the target below that builds it.
#   test-tree     the test tree itself: Debug, warnings as errors, ASan and UBSan
#   test-windows  the mingw-w64 trees below it, x86 first (the x64 installer
#                 carries its programs): the engine and window tests, the
#                 programs, zips and installer
#   test-m32      the engine tests as 32-bit Linux programs, UBSan on (ASan's
#                 shadow memory does not run under qemu-user)
#   test-deb      the release tree `make run` and `make package` use, and its .deb
TREES := $(TEST)/trees
TEST_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRECJOIN_WERROR=ON -DRECJOIN_BUILD_BENCH=OFF
# The trees whose programs run under Wine and qemu-user carry no debug
# information: no debugger reads it there (a test's failure and UBSan name
# their source lines without it), and it made their links, and the
# installer's compression of the programs, several times slower.
CROSS_FLAGS := $(TEST_FLAGS) -DCMAKE_C_FLAGS_DEBUG=-g0 -DCMAKE_CXX_FLAGS_DEBUG=-g0 \
    -DRECJOIN_BUILD_UI=OFF -DRECJOIN_GTEST_SOURCE=/usr/src/googletest
# The x86 window tests run only where Debian's 32-bit Wine loader is.
X86_WINDOW_TESTS := $(if $(wildcard /usr/lib/wine/wine),window_tests)
test-tree: deps-test
	cmake -S . -B $(TEST) $(TEST_FLAGS) -DRECJOIN_SANITIZE=ON \
	    -DRECJOIN_RELEASE_TREE=$(CURDIR)/$(RELEASE) $(CMAKE_FLAGS)
	cmake --build $(TEST)
test-windows: deps-test
	cmake -S . -B $(TREES)/win32 --toolchain cmake/mingw-w64-i686.cmake $(CROSS_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(TREES)/win32 --target windows_packages path_entry $(X86_WINDOW_TESTS)
	cmake -S . -B $(TREES)/win64 --toolchain cmake/mingw-w64.cmake $(CROSS_FLAGS) \
	    -DRECJOIN_WINDOWS_X86_BUILD=$(CURDIR)/$(TREES)/win32 $(CMAKE_FLAGS)
	cmake --build $(TREES)/win64 --target engine_tests window_tests windows_packages path_entry
# The 32-bit tree is optimised (-O1): qemu-i386 emulates each instruction,
# and unoptimised code ran the same tests four times slower for a fifth
# less build time; UBSan checks the optimised code all the same.
test-m32: deps-test
	cmake -S . -B $(TREES)/m32 --toolchain cmake/linux-i386.cmake $(CROSS_FLAGS) \
	    -DCMAKE_C_FLAGS_DEBUG=-O1 -DCMAKE_CXX_FLAGS_DEBUG=-O1 \
	    -DRECJOIN_SANITIZE=ON -DRECJOIN_SANITIZERS=undefined $(CMAKE_FLAGS)
	cmake --build $(TREES)/m32 --target engine_tests
test-deb: deps-test
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	    -DRECJOIN_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	rm -f $(RELEASE)/recjoin_*.deb
	cmake --build $(RELEASE) --target package

# Tests side by side, as many as there are cores; those that share a Wine
# prefix wait for each other. The ten slowest are printed at the end, so
# that the time the whole run takes stays in view, and below them what
# failed, so that a red run's last lines say why.
TEST_JOBS ?= $(shell nproc)
test: test-tree test-windows test-m32 test-deb
	ctest --test-dir $(TEST) --output-on-failure -j $(TEST_JOBS) --output-log $(TEST)/ctest.log; \
	    status=$$?; bash scripts/slowest-tests.sh $(TEST)/ctest.log; \
	    bash scripts/failed-tests.sh $(TEST)/ctest.log; exit $$status

# `make test` run after run with every core kept busy, as on a CI machine
# still at work on something else; fails on any red run. For the emulated
# PC, half the cores: make load-test LOAD_TARGETS=check-x86 LOAD_RUNS=1
# LOAD_CORES=7 (on 15).
LOAD_RUNS ?= 3
LOAD_CORES ?= $(shell nproc)
LOAD_TARGETS ?= test
load-test:
	bash scripts/load-test.sh -n $(LOAD_RUNS) -c $(LOAD_CORES) $(LOAD_TARGETS)

# `make test` again in a fresh minimal Debian 13 root (needs root and the
# Debian mirror; CI runs it after `make test`).
check-debian13:
	bash scripts/check-debian13.sh

# The x86 programs, the command line's and the window's tests and the
# installer run under Wine on an emulated 32-bit PC (needs root and the
# Debian mirror; CI runs it last: docs/windows.md).
check-x86: deps-windows $(WIN32)/build.ninja $(WIN64)/build.ninja
	cmake $(WIN32) $(WIN32_TESTS) >/dev/null
	cmake --build $(WIN32) --target windows_packages path_entry window_tests cli_tests
	cmake $(WIN64) -DRECJOIN_WINDOWS_X86_BUILD=$(CURDIR)/$(WIN32) >/dev/null
	cmake --build $(WIN64) --target windows_packages
	bash scripts/check-x86.sh $(WIN32) $$(ls $(WIN64)/recjoin-*-setup.exe)

# `make run` alone in a fresh minimal Debian 12 root: its set builds and
# starts the program (offscreen); prints what it downloaded and how long.
check-run-debian12:
	SUITE=bookworm TARGET=run bash scripts/check-debian13.sh build/debian12

bench: deps-bench $(RELEASE)/build.ninja $(WIN64)/build.ninja
	cmake $(RELEASE) -DRECJOIN_BUILD_BENCH=ON >/dev/null
	cmake --build $(RELEASE)
	./$(RELEASE)/bench/join_bench
	./$(RELEASE)/bench/window_bench
	./$(RELEASE)/bench/startup_bench
	./$(RELEASE)/bench/drop_bench
	./$(RELEASE)/bench/cli_bench
	./$(RELEASE)/bench/prealloc_bench
	./$(RELEASE)/bench/verify_bench $(RELEASE)/bench
	./$(RELEASE)/bench/file_info_bench
	cmake --build $(WIN64) --target win32_window_bench file_info_bench
	bash scripts/wine-run.sh $(WIN64)/wineprefix $(WIN64)/bench/win32/win32_window_bench.exe
	bash scripts/wine-run.sh $(WIN64)/wineprefix $(WIN64)/bench/file_info_bench.exe

screenshot: deps-screenshot $(RELEASE)/build.ninja
	cmake $(RELEASE) -DRECJOIN_BUILD_BENCH=ON >/dev/null
	cmake --build $(RELEASE) --target window_screenshot
	bash scripts/screenshot.sh ./$(RELEASE)/bench/window_screenshot

# The Debian package of the program, from the release build; the Windows
# zips and installer from the cross-built ones, whose executables must all
# import only what Windows 7 SP1 has.
WINDOWS_EXES = win32/recjoin.exe cli/recjoin-cli.exe packaging/windows/path_entry.exe
package: deps-package $(RELEASE)/build.ninja $(WIN32)/build.ninja $(WIN64)/build.ninja
	cmake $(RELEASE) -DRECJOIN_BUILD_BENCH=OFF >/dev/null
	cmake --build $(RELEASE) --target package
	cmake $(WIN32) $(WIN32_TESTS) >/dev/null
	cmake --build $(WIN32) --target windows_packages path_entry window_tests
	cmake $(WIN64) -DRECJOIN_WINDOWS_X86_BUILD=$(CURDIR)/$(WIN32) >/dev/null
	cmake --build $(WIN64) --target windows_packages
	bash scripts/check-windows-imports.sh packaging/windows/windows7-imports.txt \
	    $(addprefix $(WIN64)/,$(WINDOWS_EXES)) $(addprefix $(WIN32)/,$(WINDOWS_EXES))
	@ls -l $(RELEASE)/recjoin_*.deb $(WIN64)/recjoin-*-win64.zip $(WIN32)/recjoin-*-win32.zip \
	    $(WIN64)/recjoin-*-setup.exe $(addprefix $(WIN64)/,$(WINDOWS_EXES)) $(addprefix $(WIN32)/,$(WINDOWS_EXES))

# --one-file-system: never into what a stopped check-debian13 left mounted.
clean:
	rm -rf --one-file-system build
