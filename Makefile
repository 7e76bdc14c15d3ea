# The two set-up commands: `make run` and `make test`. Both install what is
# missing first. `make bench` runs the benchmarks; `make package` builds the .deb.
CMAKE_FLAGS ?=
RELEASE := build/release
TEST := build/test

.PHONY: all deps run test bench screenshot package clean

all: run

deps:
	@bash scripts/install-deps.sh

$(RELEASE)/build.ninja: | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS)

$(TEST)/build.ninja: | deps
	cmake -S . -B $(TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DRECJOIN_WERROR=ON -DRECJOIN_SANITIZE=ON -DRECJOIN_BUILD_BENCH=OFF $(CMAKE_FLAGS)

run: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE)
	./$(RELEASE)/app/recjoin

test: deps $(TEST)/build.ninja
	cmake --build $(TEST)
	ctest --test-dir $(TEST) --output-on-failure

bench: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE)
	./$(RELEASE)/bench/join_bench
	./$(RELEASE)/bench/window_bench
	./$(RELEASE)/bench/drop_bench

screenshot: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE)
	bash scripts/screenshot.sh ./$(RELEASE)/bench/window_screenshot

# The Debian package of the program, from the release build.
package: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) --target package
	@ls $(RELEASE)/recjoin_*.deb

clean:
	rm -rf build
