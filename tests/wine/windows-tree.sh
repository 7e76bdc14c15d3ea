# Sourced by the scripts here with their own arguments, SOURCE_DIR TREE
# PREFIX_DIR, which it sets as $src, $build and $prefix. TREE is a mingw-w64
# build tree that `make test-windows` configures and builds: x64, or x86
# with RECJOIN_WINDOWS_ARCH=x86 in the environment ($arch and $objdump tell
# which). The tests only run what it holds: need FILE... ends the test,
# naming that target, when the tree lacks one of the files (relative to it).
src=$1
build=$2
prefix=$3
arch=${RECJOIN_WINDOWS_ARCH:-x64}
case "$arch" in
x64) objdump=x86_64-w64-mingw32-objdump ;;
x86) objdump=i686-w64-mingw32-objdump ;;
*)
    echo "unknown RECJOIN_WINDOWS_ARCH: $arch" >&2
    exit 2
    ;;
esac
# Wine must not take a closed standard input for one of its own descriptors.
exec </dev/null

need() {
    local file missing=()
    for file in "$@"; do
        [ -f "$build/$file" ] || missing+=("$file")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "FAILED: the $arch tree $build lacks ${missing[*]}: \`make test-windows\` builds it" >&2
    exit 1
}

# engine_tests: the engine test programs the tree holds, one a line (the
# list of tests/CMakeLists.txt); run as tests=$(engine_tests), a missing one
# ends the caller.
engine_tests() {
    need engine-tests.txt
    local file
    while read -r file; do
        [ -f "$file" ] || need "${file#"$build"/}"
        echo "$file"
    done <"$build/engine-tests.txt"
}
