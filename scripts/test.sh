#!/bin/sh
# Runs every test: installs what is missing, checks the folders' layering
# (scripts/check_layering.sh), then builds and tests the host
# build, the studio page (emscripten, tested in headless chromium), the
# address + undefined-behaviour sanitizer build and the Windows build (whose
# tests run the real DLLs under Wine).
#
#   scripts/test.sh          the full test run, ending with a short run of
#                            every fuzz target (SKYVETTE_FUZZ_SMOKE_SECONDS
#                            each, default 3), so that the fuzz build and its
#                            seeds never rot
#   scripts/test.sh --long   the same with each fuzz target run for a bounded
#                            time (SKYVETTE_FUZZ_SECONDS, default 60)
set -eu

cd "$(dirname "$0")/.."
ROOT=$(pwd)
LONG=0
for argument in "$@"; do
    case "$argument" in
        --long) LONG=1 ;;
        *) echo "usage: scripts/test.sh [--long]" >&2; exit 2 ;;
    esac
done

JOBS=$(nproc 2>/dev/null || echo 4)
SKYVETTE_CTEST_FILTER=
"$ROOT/scripts/setup.sh"

build_and_test() {
    name=$1
    shift
    echo "== $name: configure and build"
    cmake -S "$ROOT" -B "$ROOT/build/$name" -G Ninja "$@"
    ninja -C "$ROOT/build/$name" ${SKYVETTE_BUILD_TARGETS:-}
    echo "== $name: test"
    ctest --test-dir "$ROOT/build/$name" --output-on-failure -j "$JOBS" \
        ${SKYVETTE_CTEST_FILTER:+-R "$SKYVETTE_CTEST_FILTER"}
}

echo "== layering"
"$ROOT/scripts/check_layering.sh"

build_and_test host
# The studio page: the same sources compiled to WebAssembly by Debian's
# emscripten (whose JavaScript tools find their modules on NODE_PATH), its
# tests in headless chromium held to the host build's tool.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
build_and_test studio -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_BUILD_TYPE=Release -DSKYVETTE_HOST_BUILD="$ROOT/build/host"
build_and_test asan -DSKYVETTE_SANITIZE=ON
# The thread sanitizer build runs the cases that share state between threads:
# the sample ring and its poller, the log's lock, the thread-id record, the
# sound command ring with the audio thread, and the command queue that other
# modules' threads fill.
SKYVETTE_CTEST_FILTER='(InputRing|InputPollerThread|InputSamplerTest|PadProbeTest|LogWriterTest|ThreadIdRecord|SoundRingThreads|SoundEngineThreads|CommandQueueThreads|CommandApiThreads)[.]'
# Only the unit tests' binary: the rest of the build is not run there.
SKYVETTE_BUILD_TARGETS=skyvette_tests
build_and_test tsan -DSKYVETTE_TSAN=ON
SKYVETTE_BUILD_TARGETS=
SKYVETTE_CTEST_FILTER=
build_and_test win32 -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw32.cmake"
# The status files the real plug-in wrote under Wine, against the schema.
echo "== win32: status files against docs/status.schema.json"
/usr/bin/python3 "$ROOT/tests/tools/validate_status.py" "$ROOT/build/win32/wine-runs"

# The fuzz targets: built with clang (only they, not the rest of the tree)
# and each run from its seeds (fuzz/corpus/NAME) and the corpus it grew in
# earlier runs (build/fuzz/corpus/NAME).
if [ "$LONG" = 1 ]; then
    seconds=${SKYVETTE_FUZZ_SECONDS:-60}
else
    seconds=${SKYVETTE_FUZZ_SMOKE_SECONDS:-3}
fi
fuzzers=
for source in "$ROOT"/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    fuzzers="$fuzzers fuzz_$name"
done
echo "== fuzz: configure and build"
cmake -S "$ROOT" -B "$ROOT/build/fuzz" -G Ninja -DSKYVETTE_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# shellcheck disable=SC2086
ninja -C "$ROOT/build/fuzz" $fuzzers
mkdir -p "$ROOT/build/fuzz/artifacts"
for fuzzer in $fuzzers; do
    corpus="$ROOT/build/fuzz/corpus/$fuzzer"
    mkdir -p "$corpus"
    seeds="$ROOT/fuzz/corpus/${fuzzer#fuzz_}"
    echo "== fuzz: $fuzzer for ${seconds}s"
    if [ -d "$seeds" ]; then
        "$ROOT/build/fuzz/fuzz/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$ROOT/build/fuzz/artifacts/$fuzzer-" "$corpus" "$seeds"
    else
        "$ROOT/build/fuzz/fuzz/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$ROOT/build/fuzz/artifacts/$fuzzer-" "$corpus"
    fi
done

echo "== all tests passed"
