#!/usr/bin/env bash
# Instructions per poll under valgrind's callgrind, for the cases of build/native/bin/poll_cost: the floor
# (the server calls of one poll made bare against the null controller), the driver's idle poll, the touch
# poll (a latched point each poll) and the idle poll against the scripted controller. Instruction counts
# do not depend on the machine's load, so the ratio to the floor is stable where timings are not.
#
#   tests/bench/run_callgrind.sh [polls per case, default 10000]
#
# Needs the native build (cmake --preset native && cmake --build --preset native --target poll_cost) and
# valgrind. Prints one table; with ZMK_CALLGRIND_KEEP=dir the dump files are kept in dir for
# callgrind_annotate.
set -euo pipefail
cd "$(dirname "$0")/../.."

polls="${1:-10000}"
runner=build/native/bin/poll_cost
[ -x "$runner" ] || { echo "run_callgrind: $runner is missing (build the native preset's poll_cost target)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "run_callgrind: valgrind is not installed (scripts/setup)" >&2; exit 2; }

out="${ZMK_CALLGRIND_KEEP:-$(mktemp -d /tmp/zmk-callgrind.XXXXXX)}"
mkdir -p "$out"
[ -n "${ZMK_CALLGRIND_KEEP:-}" ] || trap 'rm -rf "$out"' EXIT

# Collection is off except around each case's polls; each case dumps its counts named "<case> <polls>".
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/callgrind.out.%p" \
  "$runner" "$polls" >"$out/runner.txt" 2>"$out/valgrind.txt" || {
  cat "$out/valgrind.txt" >&2
  exit 1
}

# desc line: "desc: Trigger: Client Request: <case> <polls>"; totals line: "totals: <Ir>".
awk '
  /^desc: Trigger: Client Request: / { name = $5; polls = $6 }
  /^totals: / && name != "" { ir[name] = $2 / polls; order[++n] = name; name = "" }
  END {
    printf "%-14s %12s %10s\n", "case", "Ir/poll", "x floor"
    for (i = 1; i <= n; ++i) {
      c = order[i]
      printf "%-14s %12.1f %10.2f\n", c, ir[c], ("floor" in ir && ir["floor"] > 0) ? ir[c] / ir["floor"] : 0
    }
  }' $(ls "$out"/callgrind.out.*.* | sort -t. -k3,3n -k4,4n)
echo
echo "heap allocations (counted by the runner's own operator new, outside valgrind):"
"$runner" "$polls"
