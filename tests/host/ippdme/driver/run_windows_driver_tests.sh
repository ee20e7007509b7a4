#!/usr/bin/env bash
# Runs ippdme_driver_tests.exe under Wine from the BIN folder of a throwaway installation <tmp>/CMM/BIN
# (with ZMK_VAV1.dll, languages.dll, lang_0.txt; INI and LOG beside it), against the registered virtual
# controller ucc_sim.dll (ctest's ucc_sim_registered fixture registers it).
# Usage: run_windows_driver_tests.sh <folder of the built Windows binaries> [gtest arguments]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:?folder of the built Windows binaries}" && pwd)"
shift
root="$(mktemp -d /tmp/zmk-dme-driver-win.XXXXXX)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/CMM/BIN" "$root/CMM/INI" "$root/CMM/LOG"
cp "$bin/ippdme_driver_tests.exe" "$bin/ZMK_VAV1.dll" "$bin/languages.dll" "$bin/lang_0.txt" "$root/CMM/BIN/"
export ZMK_TEST_UCC_SIM="$bin/ucc_sim.dll"
"$here/../../../../scripts/wine-run" "$root/CMM/BIN/ippdme_driver_tests.exe" "$@"
