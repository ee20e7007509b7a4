#!/usr/bin/env bash
# Starts vav1dme on the simulated machine (any free port), replays an example session with
# vav1dme-client, compares the transcript with the expected one, then stops the server with SIGINT and
# checks that it stopped cleanly. Windows builds run through the given emulator (Wine).
#   run_example_session.sh BIN_DIR SESSION EXPECTED [EMULATOR]
set -euo pipefail
bin="$1"; session="$2"; expected="$3"; emulator="${4:-}"
suffix=""
[ -n "$emulator" ] && suffix=".exe"
work="$(mktemp -d /tmp/vav1dme-example.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

$emulator "$bin/vav1dme$suffix" --simulated --port 0 --time-scale 20 --log "$work/session.log" \
  >"$work/server.out" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 1 300); do
  port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/server.out" | head -1)"
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { echo "vav1dme exited:"; cat "$work/server.out"; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "vav1dme did not say where it listens"; cat "$work/server.out"; exit 1; }

rc=0
$emulator "$bin/vav1dme-client$suffix" --linger 0 127.0.0.1 "$port" "$session" >"$work/transcript" 2>&1 || rc=$?
tr -d '\r' <"$work/transcript" >"$work/transcript.lf"
if [ "$rc" -ne 0 ] || ! diff -u "$expected" "$work/transcript.lf"; then
  echo "vav1dme-client exit code $rc; transcript differs from $expected"
  exit 1
fi
# Every line in and out is in the session log.
in_lines="$(grep -c '  < ' "$work/session.log")"
commands="$(grep -c '^[0-9E]' "$session")"
[ "$in_lines" -eq "$commands" ] || { echo "session log has $in_lines lines in for $commands commands"; exit 1; }

kill -INT "$server_pid"
for _ in $(seq 1 100); do
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$server_pid" 2>/dev/null; then
  echo "vav1dme did not stop on SIGINT"
  exit 1
fi
server_pid=""
tr -d '\r' <"$work/server.out" | grep -qx "vav1dme stopped" || { echo "no clean stop:"; cat "$work/server.out"; exit 1; }
echo "example session $(basename "$session"): transcript as expected on port $port"
