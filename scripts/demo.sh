#!/bin/sh
# The demonstration: builds the player package dist/ and plays the built-in
# "demo" scenario of the simulated game (enter the car, arm, hop, fly, climb,
# drop, catch, land) twice: in-process with `skyvette sim` (host build), and
# in a Windows game process under Wine, where gamehost.exe loads the
# ScriptHook.dll double with the simulated world inside and the real
# Skyvette.asi, as a game with an ASI loader does. Both runs read the same
# Skyvette.ini; the script prints where their outputs are and whether both
# logged the same texts. It also builds the studio page (dist/studio/), plays
# the demo in it in headless chromium and leaves a screenshot of the page.
#
#   scripts/demo.sh               the demo's own settings
#   scripts/demo.sh --ini FILE    your Skyvette.ini (the keys the demo needs are added to a copy)
#   scripts/demo.sh --help        what it does and writes; --version the version it builds
set -eu

cd "$(dirname "$0")/.."
ROOT=$(pwd)
HOST="$ROOT/build/host"
BUILD="$ROOT/build/win32"
INI=""

usage() {
    echo "usage: scripts/demo.sh [--ini FILE]"
    echo "       scripts/demo.sh --help | --version"
}

help() {
    usage
    cat <<'TEXT'

Builds the player's package into dist/ (Skyvette.asi, skyvette.exe, the
Skyvette/sfx/ sounds, the default Skyvette.ini, Skyvette-README.txt and all of
them in dist/Skyvette-<version>.zip) and plays the demonstration in the
simulated game twice: in-process (skyvette sim demo) and in a Windows game
process under Wine with the real Skyvette.asi. Prints each run's checks,
whether both runs logged the same texts, the log, and where the outputs are:

  build/host/sim/demo/      the in-process run: Skyvette.log, Skyvette.status.json,
                            Skyvette.ini, track.csv, track.svg, sound.wav and its
                            spectrogram sound.png, screen-*.svg
  build/host/sim/panel/     the PANEL style's run: screen-*.svg
  build/win32/demo/game/    the Wine run's game folder: the same files, screen-end.svg
  dist/                     the package and its zip
  dist/studio/              the studio page (index.html: the plug-in in a web browser);
                            build/studio/demo/.../studio-demo.png: the page after the demo

Installs what the machine is missing first (scripts/setup.sh, as root).

options:
  --ini FILE    both runs read FILE instead of the demo's settings (a copy gets
                the keys the demo needs, and the output says which)
  --help        this text
  --version     the version the build makes ("Skyvette <VERSION>+<commit>")

exit code: 0 both runs passed, 1 a run or a step failed, 2 a wrong argument
TEXT
}

# As cmake/build_version.cmake makes it: the VERSION file and the commit.
version() {
    commit=nogit
    if hash=$(git -C "$ROOT" rev-parse --short=8 HEAD 2>/dev/null); then
        commit=$hash
        git -C "$ROOT" diff --quiet HEAD -- 2>/dev/null || commit="$commit-dirty"
    fi
    echo "Skyvette $(head -n 1 "$ROOT/VERSION")+$commit"
}

while [ $# -gt 0 ]; do
    case "$1" in
        --help|-h) help; exit 0 ;;
        --version) version; exit 0 ;;
        --ini) if [ $# -lt 2 ] || [ -z "$2" ]; then
                   echo "scripts/demo.sh: --ini needs a value: the Skyvette.ini to run with" >&2
                   usage >&2
                   exit 2
               fi
               [ -f "$2" ] || { echo "scripts/demo.sh: cannot read $2" >&2; exit 2; }
               INI=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
        *) echo "scripts/demo.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
    esac
done

"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$HOST" -G Ninja
ninja -C "$HOST"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw32.cmake"
ninja -C "$BUILD"
# The studio page: the same sources compiled to WebAssembly by Debian's
# emscripten (its JavaScript tools find their modules on NODE_PATH).
STUDIO="$ROOT/build/studio"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake -S "$ROOT" -B "$STUDIO" -G Ninja -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_BUILD_TYPE=Release -DSKYVETTE_HOST_BUILD="$HOST"
ninja -C "$STUDIO"

# The package: what a player copies into the game folder, and its zip; the
# studio page beside them.
echo "== the package"
SKYVETTE_STUDIO_BUILD="$STUDIO" "$ROOT/scripts/package.sh" "$HOST" "$BUILD" "$ROOT/dist"

# 1. In-process: the simulated game and the plug-in's portable core in one host process.
SIM="$HOST/sim/demo"
echo "== skyvette sim demo (in-process)"
status=0
if [ -n "$INI" ]; then
    "$HOST/tools/skyvette" sim demo --out "$SIM" --ini "$INI" || status=$?
else
    "$HOST/tools/skyvette" sim demo --out "$SIM" || status=$?
fi
# The systems panel's own scenario (the PANEL style); its screens join the demo's.
PANEL_SIM="$HOST/sim/panel"
echo
echo "== skyvette sim panel (in-process)"
"$HOST/tools/skyvette" sim panel --out "$PANEL_SIM" || status=$?

# 2. Under Wine: the package in a game folder with the stand-ins for the game
#    (gamehost.exe), the hook with the world inside, and the world's pad.
GAME="$BUILD/demo/game"
rm -rf "$BUILD/demo"
mkdir -p "$GAME"
cp -r "$ROOT/dist/." "$GAME/"
cp "$SIM/Skyvette.ini" "$GAME/Skyvette.ini"
cp "$BUILD/testhost/scripthook/world/ScriptHook.dll" "$BUILD/testhost/gamehost/gamehost.exe" \
   "$BUILD/testhost/worldpad/xinput1_3.dll" "$GAME/"
# The prefix, and its server up before the runs (a run that starts it waits
# on it afterwards).
python3 "$ROOT/tests/wine/winerun.py" --build-dir "$BUILD" init-prefix || status=$?
echo
echo "== gamehost.exe under Wine (hook with the world, the plug-in, InitializeASI, the scenario, shutdown)"
python3 "$ROOT/tests/wine/winerun.py" --build-dir "$BUILD" run --cwd "$GAME" --timeout 300 \
    --dll-overrides "xinput1_3=n,b" -- \
    gamehost.exe hook world:demo plugin init run screen:screen-end.svg destroy || status=$?
# The PANEL style under Wine: the panel scenario in a folder of its own with
# the settings of its in-process run, its last screen recorded.
PANEL_GAME="$BUILD/demo/panel"
mkdir -p "$PANEL_GAME"
cp -r "$ROOT/dist/." "$PANEL_GAME/"
cp "$PANEL_SIM/Skyvette.ini" "$PANEL_GAME/Skyvette.ini"
cp "$BUILD/testhost/scripthook/world/ScriptHook.dll" "$BUILD/testhost/gamehost/gamehost.exe" \
   "$BUILD/testhost/worldpad/xinput1_3.dll" "$PANEL_GAME/"
echo
echo "== gamehost.exe under Wine, the PANEL style (the panel scenario)"
python3 "$ROOT/tests/wine/winerun.py" --build-dir "$BUILD" run --cwd "$PANEL_GAME" --timeout 300 \
    --dll-overrides "xinput1_3=n,b" -- \
    gamehost.exe hook world:panel plugin init run screen:screen-end.svg destroy || status=$?

# 3. The same log texts? (time stamps and the game's EXE header aside)
# The audio thread's lines ("sfx: ") and the start's date and time come only
# from the Wine run, and the game audio alias names the game EXE's header, as
# the Wine case compares them.
texts() {
    sed -e 's/^\[[0-9]*\] //' -e 's/\r$//' -e '/^sfx: /d' -e '/^Started [0-9-]* [0-9:]* (local time)$/d' \
        -e 's/game EXE timestamp=[0-9A-F]* image=[0-9A-F]*/game EXE timestamp=... image=.../' \
        -e 's/unknown game EXE (timestamp [0-9A-F]*, image [0-9A-F]*)/unknown game EXE (...)/' "$1"
}
echo
if texts "$SIM/Skyvette.log" > "$BUILD/demo/in-process.txt" && texts "$GAME/Skyvette.log" > "$BUILD/demo/wine.txt" &&
   diff -u "$BUILD/demo/in-process.txt" "$BUILD/demo/wine.txt"; then
    echo "== both runs logged the same texts:"
else
    echo "== the runs logged different texts (diff above); the Wine run's log:"
    status=1
fi
cat "$GAME/Skyvette.log"

# 4. The studio page in headless chromium: the demo with the generated
#    Skyvette.ini, its log held to `skyvette sim demo --ini` on the host.
echo
echo "== the studio page (dist/studio/index.html) in headless chromium"
python3 "$ROOT/tests/studio/studio_page_test.py" --page "$ROOT/dist/studio" --tool "$HOST/tools/skyvette" \
    --ini "$HOST/Skyvette.ini" --work "$STUDIO/demo" demo-runs-as-the-host-tool-runs-it || status=$?
echo
echo "== outputs"
echo "in-process:  $SIM"
echo "             Skyvette.log, Skyvette.status.json, Skyvette.ini, track.csv, track.svg (height, speed, mode)"
echo "             sound.wav (what the player heard) and sound.png (its spectrogram: time across, frequency up)"
echo "             screen-*.svg (and .png): the screen as the player saw it at the scenario's moments (TEXT style)"
echo "panel:       $PANEL_SIM"
echo "             screen-*.svg (and .png): the PANEL style at its moments"
echo "under Wine:  $GAME"
echo "             Skyvette.log, Skyvette.status.json, Skyvette.ini, track.csv, track.svg, screen-end.svg (the last frame)"
echo "             $PANEL_GAME: the same for the PANEL style"
echo "package:     $ROOT/dist (the zip: $(ls "$ROOT"/dist/Skyvette-*.zip))"
echo "studio:      $ROOT/dist/studio/index.html: the plug-in in the simulated game in a web browser"
echo "             (tune Skyvette.ini, run a scenario, see and hear it; opens from the folder or any web server)"
echo "             $STUDIO/demo/demo-runs-as-the-host-tool-runs-it/studio-demo.png: the page after the demo"
ls -R "$ROOT/dist"
exit $status
