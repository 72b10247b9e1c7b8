#!/bin/sh
# Installs everything the builds and tests need on a fresh Debian 12 (amd64)
# machine. Idempotent, no prompts; must run as root when something is missing.
set -eu

# Host build, sanitizers, fuzzers, benchmarks and tools.
HOST_PACKAGES="cmake ninja-build g++ make googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  valgrind python3 python3-jsonschema jq binutils file libopenal-dev"
# PNG copies of the simulated game's screen pictures, and the spectrogram of
# its sound (skyvette sim, demo.sh).
PICTURE_PACKAGES="librsvg2-bin sox"
# The studio page: Debian's emscripten builds it, headless chromium tests it.
STUDIO_PACKAGES="emscripten chromium"
# Windows build: the i686 mingw-w64 compilers with the win32 thread model.
WINDOWS_PACKAGES="g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32 binutils-mingw-w64-i686 mingw-w64-i686-dev"
# Wine (32-bit) for the Windows tests, and ALSA with its plug-ins so that a
# headless null default device can stand in for a sound card.
WINE_PACKAGES="wine wine32:i386 libasound2:i386 libasound2-plugins:i386 libasound2-plugins"

missing=""
for package in $HOST_PACKAGES $PICTURE_PACKAGES $STUDIO_PACKAGES $WINDOWS_PACKAGES $WINE_PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $package"
    fi
done

if [ -z "$missing" ]; then
    echo "setup: every package is installed"
    exit 0
fi

if [ "$(id -u)" != 0 ]; then
    echo "setup: missing packages:$missing" >&2
    echo "setup: run scripts/setup.sh as root to install them" >&2
    exit 1
fi

echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
apt-get update
# shellcheck disable=SC2086
apt-get install -y --no-install-recommends $missing
echo "setup: done"
