#!/usr/bin/env bash
# Runs the host session tests under Wine the way a measuring application is installed: a throwaway
# <tmp>/CMM/BIN (session_tests.exe, ZMK_VAV1.dll, languages.dll, lang_0.txt), INI and LOG, with the
# virtual controller ucc_sim.dll registered as the COM server (ctest's ucc_sim_registered fixture does
# that, or run "scripts/wine-run regsvr32 /s <bin>/ucc_sim.dll" first). The tests write their own settings.
# Usage: run_windows_session_tests.sh <folder of the built Windows binaries> [gtest arguments]
#   ZMK_SESSION_PROGRAM names another test program of the same kind (default session_tests.exe).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:?folder of the built Windows binaries}" && pwd)"
shift
root="$(mktemp -d /tmp/zmk-session-win.XXXXXX)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/CMM/BIN" "$root/CMM/INI" "$root/CMM/LOG"
program="${ZMK_SESSION_PROGRAM:-session_tests.exe}"
cp "$bin/$program" "$bin/ZMK_VAV1.dll" "$bin/languages.dll" "$bin/lang_0.txt" "$root/CMM/BIN/"
export ZMK_TEST_UCC_SIM="$bin/ucc_sim.dll"
status=0
"$here/../../../scripts/wine-run" "$root/CMM/BIN/$program" "$@" || status=$?
exit "$status"
