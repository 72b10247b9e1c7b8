#!/bin/sh
# Builds the player package dist/ and runs the plug-in in a Windows game
# process under Wine: gamehost.exe loads the ScriptHook.dll test double and
# Skyvette.asi as an ASI loader would, runs frames, shuts the script thread
# down, and the plug-in's log is printed.
set -eu

cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build/win32"

"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw32.cmake"
ninja -C "$BUILD"

# The package: what a player copies into the game folder.
rm -rf "$ROOT/dist"
mkdir -p "$ROOT/dist/Skyvette/sfx"
cp "$BUILD/src/platform/win32/Skyvette.asi" "$ROOT/dist/"

# A game folder: the package plus the stand-ins for the game and the hook.
GAME="$BUILD/demo/game"
rm -rf "$BUILD/demo"
mkdir -p "$GAME"
cp -r "$ROOT/dist/." "$GAME/"
cp "$BUILD/testhost/scripthook/standard/ScriptHook.dll" "$BUILD/testhost/gamehost/gamehost.exe" "$GAME/"

echo "== gamehost.exe (hook first, then the plug-in, as a game with an ASI loader starts)"
python3 "$ROOT/tests/wine/winerun.py" --build-dir "$BUILD" run --cwd "$GAME" -- \
    gamehost.exe hook plugin init frames:60 id destroy frames:5 id
echo "== Skyvette.log"
cat "$GAME/Skyvette.log"
echo
echo "== package: $ROOT/dist"
ls -R "$ROOT/dist"
