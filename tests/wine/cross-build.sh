# Sourced by the scripts here, after they set $src, $build and $werror:
# cross_build TARGET... configures the shared mingw-w64 build tree on first
# use and builds the named targets in it.
cross_build() {
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$src" -B "$build" -G Ninja --toolchain "$src/cmake/mingw-w64.cmake" \
            -DCMAKE_BUILD_TYPE=Debug -DRECJOIN_BUILD_UI=OFF -DRECJOIN_BUILD_BENCH=OFF \
            -DRECJOIN_WERROR="$werror" -DRECJOIN_GTEST_SOURCE=/usr/src/googletest
    fi
    cmake --build "$build" --target "$@"
}
