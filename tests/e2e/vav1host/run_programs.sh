#!/usr/bin/env bash
# vav1host through the driver on the virtual CMM (natively, or under Wine for Windows binaries), in
# throwaway installations:
#  - the sample part program on the ideal sample part configuration: exit 0 with --check-truth (all 44
#    points within one count of the truth of their touches), the head turned for the sphere;
#  - the same with the emergency stop pressed 40 s into the run (sample_part_estop.vcmm), while BORE2_CYL
#    is measured: exit 1, the stop named with its statement, the report and points keep the four
#    features measured before it, the output file ends with the stop;
# and three runs of one small program:
#  - complete (the point in the air left out): exit 0, every point the truth of its touch within one
#    count, the DMIS output file, report, points and both plots written, the boss as the part has it;
#  - refused (an undefined feature measured): exit 1, the finding printed, nothing written, and the
#    driver never started (no driver log);
#  - stopped (the touch in the air finds nothing): exit 1, the stop named with its line, the output file
#    keeps the features measured before it and ends with the stop.
# Usage: run_programs.sh <folder of the built binaries>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
bin="$(cd "${1:?folder of the built binaries}" && pwd)"
work="$(mktemp -d /tmp/zmk-vav1host-programs.XXXXXX)"
trap 'rm -rf "$work"' EXIT
base="$here/block_boss_sphere.dms"
config="$here/block_boss_sphere.vcmm"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
expect() { grep -qF -- "$2" "$1" || fail "$1 lacks: $2"; }

run() { # name program -> exit status; output in $work/name.log, files in $work/name/
  local status=0
  "$repo/scripts/measure-virtual-part" "$bin" --out "$work/$1" "$2" --config "$config" --check-truth \
    >"$work/$1.log" 2>&1 || status=$?
  echo "$status"
}

# The sample part.
status=0
"$repo/scripts/measure-virtual-part" "$bin" --out "$work/sample" "$repo/examples/sample_part.dms" \
  --config "$repo/examples/virtual_cmm/sample_part.vcmm" --check-truth >"$work/sample.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/sample.log"; fail "the sample part program exited $status"; }
expect "$work/sample.log" "44 points received, 44 compared with the virtual CMM's truth of their touch"
expect "$work/sample.log" "sensor S(A90B180) at A 90.0 B 180.0, tip 4.000 mm"
expect "$work/sample.log" "Result    completed: 7 features, 44 points; 14 tolerances, 14 in, 0 out"
grep -q '^>  ph9_MoveTo   90.0 180.0' "$work/sample/CMM/LOG/ZMK_VAV1.LOG" || fail "the driver's log shows no head turn"

# The sample part with an emergency stop.
status=0
"$repo/scripts/measure-virtual-part" "$bin" --out "$work/estop" "$repo/examples/sample_part.dms" \
  --config "$here/sample_part_estop.vcmm" >"$work/estop.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/estop.log"; fail "the program with an emergency stop exited $status"; }
# 40 s into the run the machine is measuring BORE2_CYL (line 60).
expect "$work/estop.log" "sample_part.dms:60: F(BORE2_CYL) point "
expect "$work/estop.log" ": emergency stop (During the touch move: The emergency stop is active."
expect "$work/estop.log" "program STOPPED: "
expect "$work/estop/sample_part.txt" "Result    STOPPED: 4 features, 20 points"
for feature in "TOP             PLANE               4" "BORE1           CIRCLE INNER        4" \
               "BORE2           CIRCLE INNER        4" "BORE1_CYL       CYLNDR INNER        8"; do
  expect "$work/estop/sample_part.txt" "$feature"
done
rows=$(tail -n +2 "$work/estop/sample_part_points.csv" | grep -c .)
[ "$rows" -eq 20 ] || fail "the stopped run's points file has $rows points, not 20"
expect "$work/estop/sample_part.dmo" '$$ STOPPED at '
[ "$(tail -n 1 "$work/estop/sample_part.dmo" | tr -d '\r')" = "ENDFIL" ] || fail "the stopped run's output file does not end with ENDFIL"

# Complete.
sed '/^F(AIR)/,/^OUTPUT\/FA(AIR)/d' "$base" >"$work/complete.dms"
status=$(run complete "$work/complete.dms")
cat "$work/complete.log"
[ "$status" -eq 0 ] || fail "the complete program exited $status"
expect "$work/complete.log" "12 points received, 12 compared with the virtual CMM's truth of their touch"
expect "$work/complete.log" "F(BOSS) CYLNDR OUTER  8 points  X 60.0000  Y 70.0000  Z 25.0000  D 30.0000"
expect "$work/complete.log" "program completed"
for f in complete.dmo complete.txt complete_points.csv complete_view.svg complete_deviations.svg CMM/LOG/ZMK_VAV1.LOG; do
  [ -s "$work/complete/$f" ] || fail "complete/$f missing or empty"
done
expect "$work/complete/complete.dmo" "FA(BOSS)=FEAT/CYLNDR,OUTER,CART,60.0000,70.0000,25.0000,0.000000,0.000000,1.000000,30.0000"
expect "$work/complete/complete.dmo" "TA(D30)=TOL/DIAM,0.0000,INTOL"
rows=$(tail -n +2 "$work/complete/complete_points.csv" | grep -c .)
[ "$rows" -eq 12 ] || fail "complete_points.csv has $rows points, not 12"
expect "$work/complete/complete_view.svg" "<svg"
expect "$work/complete/complete.txt" "Result    completed: 2 features, 12 points; 1 tolerances, 1 in, 0 out"
# The driver's log shows the points fetched from its buffer.
grep -q '^>  cnt_getdatafrombuffer' "$work/complete/CMM/LOG/ZMK_VAV1.LOG" || fail "the driver's log shows no point fetched"

# Refused.
sed 's/^T(D30)=/MEAS\/CYLNDR,F(NOWHERE),8\nENDMES\nT(D30)=/' "$base" >"$work/refused.dms"
status=$(run refused "$work/refused.dms")
[ "$status" -eq 1 ] || fail "the refused program exited $status"
expect "$work/refused.log" "refused (nothing was moved):"
expect "$work/refused.log" "refused.dms:26: F(NOWHERE) is not defined"
[ ! -e "$work/refused/refused.dmo" ] || fail "the refused program wrote an output file"
[ ! -e "$work/refused/CMM/LOG/ZMK_VAV1.LOG" ] || fail "the refused program started the driver"

# Stopped.
cp "$base" "$work/stopped.dms"
status=$(run stopped "$work/stopped.dms")
[ "$status" -eq 1 ] || fail "the stopped program exited $status"
expect "$work/stopped.log" "program STOPPED: "
expect "$work/stopped.log" "stopped.dms:30: F(AIR) point 1: no touch"
expect "$work/stopped/stopped.dmo" "FA(BOSS)=FEAT/CYLNDR,OUTER"
expect "$work/stopped/stopped.dmo" '$$ STOPPED at '
[ "$(tail -n 1 "$work/stopped/stopped.dmo" | tr -d '\r')" = "ENDFIL" ] || fail "stopped.dmo does not end with ENDFIL"
[ -s "$work/stopped/stopped.txt" ] || fail "the stopped run wrote no report"

if [ "$failures" -ne 0 ]; then
  echo "--- refused run ---"; cat "$work/refused.log"
  echo "--- stopped run ---"; cat "$work/stopped.log"
  exit 1
fi
echo "vav1host programs: the sample part (also with an emergency stop), and complete, refused and stopped runs as expected"
