# The two set-up commands: `make run` and `make test`. Both install what is
# missing first. `make bench` runs the benchmarks (the Windows window's under
# Wine); `make package` builds the .deb and the Windows zips and installer.
CMAKE_FLAGS ?=
RELEASE := build/release
TEST := build/test
WIN64 := build/win64
WIN32 := build/win32

.PHONY: all deps bench-deps run test check-debian13 check-x86 bench screenshot package clean

all: run

deps:
	@bash scripts/install-deps.sh

# What only the benchmarks need besides (ffmpeg for cli_bench's peer run);
# after deps, so that two installs never run at once under make -j.
bench-deps: deps
	@bash scripts/install-deps.sh --bench

$(RELEASE)/build.ninja: | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS)

$(TEST)/build.ninja: | deps
	cmake -S . -B $(TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DRECJOIN_WERROR=ON -DRECJOIN_SANITIZE=ON -DRECJOIN_BUILD_BENCH=OFF $(CMAKE_FLAGS)

# The native Windows program, cross-built with mingw-w64 for x64 and for x86;
# the x64 tree makes the installer, which carries the programs of both.
$(WIN64)/build.ninja: | deps
	cmake -S . -B $(WIN64) -G Ninja --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DBUILD_TESTING=OFF -DRECJOIN_BUILD_UI=OFF -DRECJOIN_WINDOWS_X86_BUILD=$(CURDIR)/$(WIN32) $(CMAKE_FLAGS)

# The x86 tree builds the window tests too (make package and make check-x86).
WIN32_TESTS := -DBUILD_TESTING=ON -DRECJOIN_GTEST_SOURCE=/usr/src/googletest
$(WIN32)/build.ninja: | deps
	cmake -S . -B $(WIN32) -G Ninja --toolchain cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release \
	    $(WIN32_TESTS) -DRECJOIN_BUILD_UI=OFF -DRECJOIN_BUILD_BENCH=OFF $(CMAKE_FLAGS)

run: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE)
	./$(RELEASE)/app/recjoin

test: deps $(TEST)/build.ninja
	cmake --build $(TEST)
	ctest --test-dir $(TEST) --output-on-failure

# `make test` again in a fresh minimal Debian 13 root (needs root and the
# Debian mirror; CI runs it after `make test`).
check-debian13:
	bash scripts/check-debian13.sh

# The x86 programs, window tests and installer run under Wine on an emulated
# 32-bit PC (needs root and the Debian mirror; CI runs it after `make test`).
check-x86: deps $(WIN32)/build.ninja $(WIN64)/build.ninja
	cmake $(WIN32) $(WIN32_TESTS) >/dev/null
	cmake --build $(WIN32) --target windows_packages path_entry window_tests
	cmake $(WIN64) -DRECJOIN_WINDOWS_X86_BUILD=$(CURDIR)/$(WIN32) >/dev/null
	cmake --build $(WIN64) --target windows_packages
	bash scripts/check-x86.sh $(WIN32) $$(ls $(WIN64)/recjoin-*-setup.exe)

bench: bench-deps $(RELEASE)/build.ninja $(WIN64)/build.ninja
	cmake --build $(RELEASE)
	./$(RELEASE)/bench/join_bench
	./$(RELEASE)/bench/window_bench
	./$(RELEASE)/bench/startup_bench
	./$(RELEASE)/bench/drop_bench
	./$(RELEASE)/bench/cli_bench
	./$(RELEASE)/bench/prealloc_bench
	./$(RELEASE)/bench/verify_bench $(RELEASE)/bench
	cmake --build $(WIN64) --target win32_window_bench
	bash scripts/wine-run.sh $(WIN64)/wineprefix $(WIN64)/bench/win32/win32_window_bench.exe

screenshot: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE)
	bash scripts/screenshot.sh ./$(RELEASE)/bench/window_screenshot

# The Debian package of the program, from the release build; the Windows
# zips and installer from the cross-built ones, whose executables must all
# import only what Windows 7 SP1 has.
WINDOWS_EXES = win32/recjoin.exe cli/recjoin-cli.exe packaging/windows/path_entry.exe
package: deps $(RELEASE)/build.ninja $(WIN32)/build.ninja $(WIN64)/build.ninja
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
