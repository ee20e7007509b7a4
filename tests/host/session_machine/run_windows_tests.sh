#!/usr/bin/env bash
# Runs the session machine tests under Wine the way a measuring application is installed: a throwaway
# <tmp>/CMM/BIN (session_machine_tests.exe, ZMK_VAV1.dll, languages.dll, lang_0.txt), INI and LOG, with
# the virtual controller ucc_sim.dll registered as the COM server (ctest's ucc_sim_registered fixture).
# Usage: run_windows_tests.sh <folder of the built Windows binaries> [gtest arguments]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:?folder of the built Windows binaries}" && pwd)"
shift
root="$(mktemp -d /tmp/zmk-session-machine-win.XXXXXX)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/CMM/BIN" "$root/CMM/INI" "$root/CMM/LOG"
cp "$bin/session_machine_tests.exe" "$bin/ZMK_VAV1.dll" "$bin/languages.dll" "$bin/lang_0.txt" "$root/CMM/BIN/"
export ZMK_TEST_UCC_SIM="$bin/ucc_sim.dll"
"$here/../../../scripts/wine-run" "$root/CMM/BIN/session_machine_tests.exe" "$@"
