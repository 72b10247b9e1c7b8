# Sourced by the callgrind_*.sh scripts, with their arguments: the host
# build's bench ($bench, from the build dir in $1, default build/host) and
# the folder for callgrind's files ($out), after checking both tools are there.
build="${1:-build/host}"
bench="$build/bench/skyvette_bench"
out="$build/callgrind"
[ -x "$bench" ] || { echo "no $bench: build the host build first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
mkdir -p "$out"
