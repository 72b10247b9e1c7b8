#!/bin/sh
# The player's package from a host and a Windows build:
#
#   scripts/package.sh HOST_BUILD WIN32_BUILD OUT_DIR
#
# writes OUT_DIR/Skyvette.asi (fully stripped; the build keeps the unstripped
# one for crash analysis), skyvette.exe (the modders' tool, stripped too),
# Skyvette.ini (every setting at its default), Skyvette/sfx/*.wav (the
# synthesized pack, checked as the plug-in loads it), Skyvette-README.txt, and
# OUT_DIR/Skyvette-<version>.zip holding them all.
set -eu

USAGE="usage: scripts/package.sh HOST_BUILD WIN32_BUILD OUT_DIR"
case "${1:-}" in
    --help|-h)
        echo "$USAGE"
        echo
        echo "Makes the player's package in OUT_DIR (emptied first) from a host build and a"
        echo "Windows build: Skyvette.asi, skyvette.exe, Skyvette.ini, Skyvette/sfx/*.wav,"
        echo "Skyvette-README.txt, and OUT_DIR/Skyvette-<version>.zip holding them all."
        echo "Prints the zip's path."
        echo
        echo "exit code: 0 made, 1 a step failed (the sound pack does not load whole), 2 a wrong argument"
        exit 0 ;;
esac
[ $# -eq 3 ] || { echo "$USAGE" >&2; exit 2; }
ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST=$1
BUILD=$2
OUT=$3

VERSION_TEXT=$(cat "$BUILD/skyvette-version.txt")  # "Skyvette 0.2.0+<commit>"
VERSION=${VERSION_TEXT#Skyvette }

rm -rf "$OUT"
mkdir -p "$OUT/Skyvette/sfx"
i686-w64-mingw32-strip --strip-all -o "$OUT/Skyvette.asi" "$BUILD/src/platform/win32/Skyvette.asi"
i686-w64-mingw32-strip --strip-all -o "$OUT/skyvette.exe" "$BUILD/tools/skyvette.exe"
for binary in Skyvette.asi skyvette.exe; do
    if [ -n "$(i686-w64-mingw32-nm "$OUT/$binary" 2>/dev/null)" ]; then
        echo "package: $binary still holds a symbol table" >&2
        exit 1
    fi
done
cp "$HOST/Skyvette.ini" "$OUT/"
cp "$HOST"/sfx/*.wav "$OUT/Skyvette/sfx/"
# The players' README names the release (VERSION); the package's copy names
# the build, as the log's banner does.
README_VERSION=$(sed -n 's/^Version \([0-9][0-9.]*\)$/\1/p' "$ROOT/packaging/Skyvette-README.txt" | head -n 1)
if [ "$README_VERSION" != "$(cat "$ROOT/VERSION")" ]; then
    echo "package: packaging/Skyvette-README.txt says Version $README_VERSION, VERSION says $(cat "$ROOT/VERSION")" >&2
    exit 1
fi
sed "s/^Version [0-9][0-9.]*\$/Version $VERSION/" "$ROOT/packaging/Skyvette-README.txt" > "$OUT/Skyvette-README.txt"
if ! "$HOST/tools/skyvette" check-sfx "$OUT/Skyvette/sfx" > "$OUT/.check-sfx.txt"; then
    cat "$OUT/.check-sfx.txt"
    echo "package: the sound pack does not load whole" >&2
    exit 1
fi
rm -f "$OUT/.check-sfx.txt"

# The studio page, from the emscripten build in SKYVETTE_STUDIO_BUILD (demo.sh
# gives it): OUT_DIR/studio/ with index.html, its style, its scripts and
# skyvette_studio.js with the WebAssembly inside. It opens from the folder in
# a web browser; it is not part of the zip.
if [ -n "${SKYVETTE_STUDIO_BUILD:-}" ]; then
    mkdir -p "$OUT/studio"
    for file in index.html studio.css studio.js plot.js skyvette_studio.js; do
        cp "$SKYVETTE_STUDIO_BUILD/page/$file" "$OUT/studio/"
    done
fi

# The zip, with Windows line ends in the texts a player opens.
python3 - "$OUT" "Skyvette-$VERSION.zip" <<'PY'
import os, sys, zipfile
out, name = sys.argv[1], sys.argv[2]
entries = ["Skyvette.asi", "skyvette.exe", "Skyvette.ini", "Skyvette-README.txt"]
entries += ["Skyvette/sfx/" + f for f in sorted(os.listdir(os.path.join(out, "Skyvette", "sfx")))]
with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
    for entry in entries:
        with open(os.path.join(out, entry), "rb") as f:
            data = f.read()
        if entry.endswith(".txt") and b"\r\n" not in data:
            data = data.replace(b"\n", b"\r\n")
        z.writestr(zipfile.ZipInfo(entry, date_time=(2026, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
print(os.path.join(out, name))
PY
