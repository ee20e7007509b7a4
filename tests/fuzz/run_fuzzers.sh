#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset for a bounded time, starting from its checked-in seed
# corpus (read only; new inputs go to a throwaway folder). A crash, a sanitizer report or a violated
# invariant fails the run; the input is kept in build/fuzz/artifacts/ for a regression test.
#   FUZZ_SECONDS  time per target (default 15)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-15}"
bin=build/fuzz/bin
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work="$(mktemp -d /tmp/zmk-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT

status=0
for seeds in tests/fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  target="$bin/fuzz_$name"
  if [ ! -x "$target" ]; then
    echo "fuzz: $target missing (build the fuzz preset first)" >&2
    status=1
    continue
  fi
  mkdir -p "$work/$name"
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$artifacts/$name-" "$work/$name" "$seeds" >"$work/$name.log" 2>&1; then
    echo "fuzz_$name: ok, $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$work/$name.log" | tail -1)"
  else
    echo "fuzz_$name: FAILED" >&2
    grep -E 'invariant violated|runtime error|ERROR:|SUMMARY|Test unit written' "$work/$name.log" | head -20 >&2
    status=1
  fi
done
exit $status
