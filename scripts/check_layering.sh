#!/bin/sh
# The structure check of src/: fails (exit 1, one line per fault) when
#   - a file outside src/host/ includes host/context.h (the main context is
#     the host's alone; the vehicle code takes a VehicleContext),
#   - a file of src/base/ includes a project header outside src/base/,
#   - two folders of src/ include each other (a back-edge): folder A
#     includes B and B includes A, directly or through other folders.
# A folder is the first path part below src/ (src/platform/win32/ counts as
# platform). Only quoted includes of project headers are read.
#
#   scripts/check_layering.sh [SRC_DIR]
set -eu

cd "$(dirname "$0")/.."
SRC=${1:-src}
faults=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

# "folder included-folder file" for every quoted include of a project header.
find "$SRC" -name '*.h' -o -name '*.cpp' -o -name '*.def' | sort | while read -r file; do
    folder=${file#"$SRC"/}
    folder=${folder%%/*}
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"/]*\)\/[^"]*".*/\1/p' "$file" | sort -u |
        while read -r target; do
            [ -d "$SRC/$target" ] || continue
            [ "$target" = "$folder" ] && continue
            echo "$folder $target $file"
        done
done >"$edges"

# host/context.h outside src/host/.
context_users=$(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"host/context\.h"' "$SRC" | grep -v "^$SRC/host/" || true)
for file in $context_users; do
    echo "layering: $file includes host/context.h (only src/host/ may)"
    faults=1
done

# src/base/ includes only itself.
base_out=$(awk '$1 == "base" { print $3 " includes " $2 "/" }' "$edges" | sort -u)
if [ -n "$base_out" ]; then
    echo "$base_out" | sed 's/^/layering: /; s/$/ (src\/base\/ includes nothing outside itself)/'
    faults=1
fi

# Back-edges: both A -> B and B -> A.
pairs=$(awk '{ print $1, $2 }' "$edges" | sort -u)
echo "$pairs" | while read -r from to; do
    [ -n "$from" ] || continue
    if echo "$pairs" | grep -qx "$to $from"; then
        # Report each pair once, from its alphabetically first folder.
        if [ "$from" \< "$to" ]; then
            echo "layering: $from/ and $to/ include each other:"
            awk -v a="$from" -v b="$to" '($1 == a && $2 == b) || ($1 == b && $2 == a) { print "    " $3 " -> " $2 "/" }' "$edges"
        fi
        echo fault
    fi
done >"$edges.pairs" || true
if grep -q '^fault$' "$edges.pairs"; then
    grep -v '^fault$' "$edges.pairs"
    faults=1
fi
rm -f "$edges.pairs"

# Longer loops (A -> B -> C -> A): the folder graph must have a layer order.
if ! awk '{ print $1, $2 }' "$edges" | sort -u | tsort >/dev/null 2>"$edges.loop"; then
    echo "layering: the folders include each other in a loop:"
    sed 's/^tsort: /    /' "$edges.loop"
    faults=1
fi
rm -f "$edges.loop"

if [ "$faults" -ne 0 ]; then
    echo "layering: FAILED"
    exit 1
fi
echo "layering: ok"
