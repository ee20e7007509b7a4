#!/usr/bin/env bash
# I++ DME sessions through the real driver on the virtual CMM: scripts/serve-virtual-cmm serves vav1dme
# (natively, or with --windows the real DLL under Wine with ucc_sim.dll registered in a throwaway
# prefix) and vav1dme-client replays the sessions of this folder against it:
#   measure_sample_part    the example session (examples/ippdme): the same transcript through the driver
#                    as on the built-in simulated machine
#   home_and_tool_change   the datum search; a tool change by head angles, the tip centre that follows,
#                    a point measured with the new tool
#   measure          start and end a session, a move, points on the sample part in machine and part
#                    coordinates (exact tip centres: the virtual CMM latches them analytically)
#   errors           a PtMeas that meets nothing (1006), error status and info, ClearAllErrors, measuring again
#   move_reports     a move daemon reporting during a move
#   abort            AbortE during a long move: the move stops short, ClearAllErrors, moving again
#   hold + second_client   a second client is refused while a session runs; the first goes on unharmed
#   leave_mid_move + after_leave   a client that goes away mid-move: the move is stopped, the next
#                    session measures
#   estop            (a second server, estop.vcmm) an emergency stop pressed during a move arrives as an
#                    unsolicited error; ClearAllErrors is refused while pressed and clears once released;
#                    the machine measures again
# Each server is stopped with SIGTERM and must stop cleanly and leave nothing behind.
#   run_virtual_cmm_sessions.sh BIN_DIR [--windows]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../../.." && pwd)"
bin="$(cd "${1:?folder of the built binaries}" && pwd)"
mode="${2:-}"
work="$(mktemp -d /tmp/vav1dme-virtual-cmm.XXXXXX)"
serve_pid=""
cleanup() {
  if [ -n "$serve_pid" ] && kill -0 "$serve_pid" 2>/dev/null; then
    kill -TERM "$serve_pid" 2>/dev/null || true
    for _ in $(seq 1 150); do kill -0 "$serve_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

serve_args=(--bin "$bin" --port 0 --log "$work/session.log")
if [ "$mode" = "--windows" ]; then
  serve_args+=(--windows)
  client=("$repo/scripts/wine-run" "$bin/vav1dme-client.exe")
else
  client=("$bin/vav1dme-client")
fi

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# start_server CONFIG: serve-virtual-cmm on CONFIG; sets serve_pid, port and installation.
start_server() {
  : >"$work/serve.out"
  : >"$work/session.log"
  "$repo/scripts/serve-virtual-cmm" "${serve_args[@]}" --config "$1" >"$work/serve.out" 2>&1 &
  serve_pid=$!
  port=""
  for _ in $(seq 1 1200); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/serve.out" | head -1)"
    [ -n "$port" ] && break
    kill -0 "$serve_pid" 2>/dev/null || { echo "serve-virtual-cmm exited:"; cat "$work/serve.out"; exit 1; }
    sleep 0.1
  done
  [ -n "$port" ] || { echo "serve-virtual-cmm did not say where it listens"; cat "$work/serve.out"; exit 1; }
  installation="$(sed -n 's/^starting the driver //p' "$work/serve.out" | tr -d '\r' | tr '\\' / | head -1)"
  installation="${installation#Z:}"
  installation="${installation%/CMM/BIN/*}"
  echo "vav1dme on the virtual CMM ($(basename "$1")): port $port, installation $installation"
}

# stop_server: SIGTERM; the server must stop cleanly, shut the driver down and leave nothing behind.
stop_server() {
  kill -TERM "$serve_pid"
  for _ in $(seq 1 300); do kill -0 "$serve_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$serve_pid" 2>/dev/null; then
    fail "serve-virtual-cmm did not stop on SIGTERM"
    return
  fi
  serve_pid=""
  # (The driver's beep at the datum search is a BEL on the native console.)
  tr -d '\a\r' <"$work/serve.out" | grep -qx "vav1dme stopped" || fail "no clean stop: $(cat "$work/serve.out")"
  [ -z "$installation" ] || [ ! -e "$installation" ] || fail "the installation $installation was left behind"
  grep -q 'driver: shut-down' "$work/session.log" || fail "the driver was not shut down"
}

start_server "$here/part.vcmm"

# run NAME [client options]: replays NAME.txt; the transcript (without CR) is left in $work/NAME.out and
# the client's exit code in $rc.
rc=0
run() {
  local name="$1"
  shift
  local file="$here/$name.txt"
  [ -f "$file" ] || file="$repo/examples/ippdme/$name.txt"
  rc=0
  "${client[@]}" "$@" 127.0.0.1 "$port" "$file" >"$work/$name.raw" 2>"$work/$name.err" || rc=$?
  tr -d '\r' <"$work/$name.raw" >"$work/$name.out"
}
# The data value of item ITEM (X, Y, Z) on the line of TAG with data.
value() { sed -n "s/^$2 # .*$3(\([-0-9.e]*\)).*/\1/p" "$work/$1.out" | head -1; }
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v != "" && v + 0 > lo && v + 0 < hi) }'; }

# ---- exact transcripts -----------------------------------------------------------------------------------
for name in measure_sample_part home_and_tool_change measure errors; do
  run "$name"
  expected="$here/$name.expected"
  [ -f "$expected" ] || expected="$repo/examples/ippdme/$name.expected"
  if ! diff -u "$expected" "$work/$name.out" >"$work/$name.diff"; then
    fail "$name: transcript differs (client exit $rc)"
    cat "$work/$name.diff"
  else
    echo "ok: $name"
  fi
done
[ "$rc" -eq 2 ] || fail "errors: the client's exit code is $rc, not 2 (completed with error responses)"

# ---- a move daemon -----------------------------------------------------------------------------------------
run move_reports
reports="$(grep -c '^E0005 # X(' "$work/move_reports.out" || true)"
if [ "$rc" -ne 0 ] || [ "$reports" -lt 8 ] || [ "$reports" -gt 30 ]; then
  fail "move_reports: $reports reports (client exit $rc)"
  cat "$work/move_reports.out"
else
  # Every report on the path (Y 100, Z 250), X rising.
  if ! grep '^E0005 # ' "$work/move_reports.out" |
    awk -F'[()]' '{ x = $2 + 0; if ($4 + 0 != 100 || $6 + 0 != 250 || x < last) bad = 1; last = x }
                  END { exit bad }'; then
    fail "move_reports: a report off the path or going back"
    grep '^E0005 # ' "$work/move_reports.out"
  else
    echo "ok: move_reports ($reports reports)"
  fi
fi

# ---- AbortE during a long move -----------------------------------------------------------------------------
run abort
x="$(value abort 00009 X)"
if [ "$rc" -ne 2 ] || ! grep -qx '00006 ! Error(2, 0006, GoTo, "Transaction aborted (Use ClearAllErrors To Continue)")' "$work/abort.out" ||
  ! grep -qx 'E0007 %' "$work/abort.out" || ! between "$x" 105 200 ||
  ! grep -qx '00012 # X(100), Y(100), Z(250)' "$work/abort.out"; then
  fail "abort: the move was not stopped short and resumed (X after the abort: $x, client exit $rc)"
  cat "$work/abort.out"
else
  echo "ok: abort (stopped at X $x)"
fi

# ---- a second client is refused ----------------------------------------------------------------------------
: >"$work/hold.raw"
"${client[@]}" 127.0.0.1 "$port" "$here/hold.txt" >"$work/hold.raw" 2>"$work/hold.err" &
hold_pid=$!
for _ in $(seq 1 100); do grep -q '^00004 %' "$work/hold.raw" 2>/dev/null && break; sleep 0.1; done
run second_client --linger 1
hold_rc=0
wait "$hold_pid" || hold_rc=$?
tr -d '\r' <"$work/hold.raw" >"$work/hold.out"
if ! grep -qx 'E0000 ! Error(3, 8001, Connect, "Another client is connected")' "$work/second_client.out" ||
  [ "$hold_rc" -ne 0 ] || ! grep -qx '00005 # X(100), Y(100), Z(250)' "$work/hold.out"; then
  fail "second client: not refused, or the first session was disturbed (first client exit $hold_rc)"
  cat "$work/second_client.out" "$work/hold.out"
else
  echo "ok: second client refused"
fi

# ---- a client that goes away mid-move ----------------------------------------------------------------------
: >"$work/leave.raw"
"${client[@]}" 127.0.0.1 "$port" "$here/leave_mid_move.txt" >"$work/leave.raw" 2>"$work/leave.err" &
leave_pid=$!
for _ in $(seq 1 100); do grep -q '^00006 &' "$work/leave.raw" 2>/dev/null && break; sleep 0.1; done
sleep 1.5
kill -KILL "$leave_pid" 2>/dev/null || true
wait "$leave_pid" 2>/dev/null || true
sleep 0.5
run after_leave
x="$(value after_leave 00002 X)"
if [ "$rc" -ne 0 ] || ! grep -q 'client gone.*; stopping GoTo' "$work/session.log" || ! between "$x" 105 200 ||
  ! grep -qx '00004 # X(270), Y(220), Z(62)' "$work/after_leave.out"; then
  fail "leave mid-move: the move was not stopped or the next session failed (X $x, client exit $rc)"
  cat "$work/after_leave.out"
  grep -v '  [<>] ' "$work/session.log" | tail -n 20
else
  echo "ok: a client left mid-move (stopped at X $x), the next session measured"
fi

stop_server

# ---- an emergency stop from the virtual CMM ----------------------------------------------------------------
start_server "$here/estop.vcmm"
run estop
if [ "$rc" -ne 2 ] ||
  ! grep -qx '00003 ! Error(3, 0500, GoTo, "Emergency stop")' "$work/estop.out" ||
  ! grep -qx 'E0000 ! Error(3, 0500, HealthCheck, "Emergency stop")' "$work/estop.out" ||
  ! grep -qx 'E0004 # ErrStatus(1)' "$work/estop.out" ||
  ! grep -qx '00005 ! Error(3, 0500, ClearAllErrors, "Emergency stop")' "$work/estop.out" ||
  grep -q '^00006 !' "$work/estop.out" || ! grep -qx '00006 %' "$work/estop.out" ||
  ! grep -qx '00008 # X(270), Y(220), Z(62)' "$work/estop.out"; then
  fail "estop: the emergency stop was not reported, refused to clear while pressed, or the machine did not measure again (client exit $rc)"
  cat "$work/estop.out"
else
  echo "ok: estop (unsolicited error, cleared once released, measuring again)"
fi
stop_server

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; server output:"
  cat "$work/serve.out"
  exit 1
fi
echo "virtual CMM sessions through the driver: all passed"
