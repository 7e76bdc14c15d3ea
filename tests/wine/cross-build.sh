# Sourced by the scripts here with their own arguments,
# SOURCE_DIR BUILD_DIR PREFIX_DIR WERROR(0|1), which it sets as $src, $build,
# $prefix and $werror. cross_build TARGET... configures the shared mingw-w64
# build tree on first use and builds the named targets in it, as the one
# test doing so at the time.
# RECJOIN_WINDOWS_ARCH=x86 (from the test's environment) builds for 32-bit
# Windows instead of x64 ($arch, $objdump and $toolchain tell which).
src=$1
build=$2
prefix=$3
werror=$4
arch=${RECJOIN_WINDOWS_ARCH:-x64}
case "$arch" in
x64) toolchain=mingw-w64.cmake objdump=x86_64-w64-mingw32-objdump ;;
x86) toolchain=mingw-w64-i686.cmake objdump=i686-w64-mingw32-objdump ;;
*)
    echo "unknown RECJOIN_WINDOWS_ARCH: $arch" >&2
    exit 2
    ;;
esac
# Wine must not take a closed standard input for one of its own descriptors.
exec </dev/null

cross_build() {
    in_tree cross_build_unlocked "$@"
}
cross_build_unlocked() {
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$src" -B "$build" -G Ninja --toolchain "$src/cmake/$toolchain" \
            -DCMAKE_BUILD_TYPE=Debug -DRECJOIN_BUILD_UI=OFF -DRECJOIN_BUILD_BENCH=OFF \
            -DRECJOIN_WERROR="$werror" -DRECJOIN_GTEST_SOURCE=/usr/src/googletest
    fi
    cmake --build "$build" --target "$@"
}

# in_tree COMMAND...: runs COMMAND holding the build tree, which tests run
# side by side share: one configures or builds in it at a time.
in_tree() {
    mkdir -p "$build"
    (
        flock 9
        "$@"
    ) 9>"$build/.recjoin-lock"
}
