#!/bin/sh
# The shipped module's size and interface: strips Skyvette.asi as the
# package does and prints its size, its sections, its exports and its
# imports (DLL and function names), so that a change of size can be checked
# against an unchanged interface (diff two runs' outputs).
#
#   scripts/module_size.sh [win32 build dir, default build/win32]
set -eu
build="${1:-build/win32}"
module="$build/src/platform/win32/Skyvette.asi"
[ -f "$module" ] || { echo "no $module: build the Windows build first" >&2; exit 1; }
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
i686-w64-mingw32-strip --strip-all -o "$stripped" "$module"
echo "Skyvette.asi stripped: $(stat -c %s "$stripped") bytes (goal: at most 450000)"
echo "sections:"
i686-w64-mingw32-objdump -h "$stripped" | while read -r index name size rest; do
    case "$index" in [0-9]*) printf '  %-10s %8d bytes\n' "$name" "$((0x$size))" ;; esac
done
echo "exports:"
i686-w64-mingw32-objdump -p "$stripped" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^.*\] /  /p' | grep -v '^  Table$'
echo "imports:"
i686-w64-mingw32-objdump -p "$stripped" | awk '
    /DLL Name:/ {dll = $3; next}
    /vma:/ {next}
    /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ && dll != "" {print "  " dll " " $NF}
    /^$/ {dll = ""}' | sort
