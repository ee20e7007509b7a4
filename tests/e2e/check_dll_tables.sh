#!/usr/bin/env bash
# Checks the export name table and the import list of a Windows DLL, as objdump -p prints them.
#
#   check_dll_tables.sh --objdump OBJDUMP --dll FILE
#                       (--exports-from-header HEADER | --exports-from-def DEF) [--export-count N]
#                       --allow-imports "a.dll b.dll ..." [--require-imports "a.dll ..."]
#
# The export table must list exactly the expected names, each once and undecorated; every imported DLL
# must be on the allow-list (compared case-insensitively). Output that cannot be parsed is a failure.
set -euo pipefail

objdump="" dll="" header="" def="" count="" allow="" require=""
while [ $# -gt 0 ]; do
  case "$1" in
    --objdump) objdump=$2; shift 2 ;;
    --dll) dll=$2; shift 2 ;;
    --exports-from-header) header=$2; shift 2 ;;
    --exports-from-def) def=$2; shift 2 ;;
    --export-count) count=$2; shift 2 ;;
    --allow-imports) allow=$2; shift 2 ;;
    --require-imports) require=$2; shift 2 ;;
    *) echo "check_dll_tables: unknown argument $1" >&2; exit 2 ;;
  esac
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
die() { echo "FAIL: $*"; exit 1; }

[ -n "$objdump" ] && [ -n "$dll" ] && [ -n "$allow" ] || die "missing --objdump, --dll or --allow-imports"
[ -n "$header" ] || [ -n "$def" ] || die "no source for the expected export names"
[ -f "$dll" ] || die "$dll does not exist"
name=$(basename "$dll")

dump=$("$objdump" -p "$dll") || die "$objdump -p $dll failed"

# Expected names: the functions declared with the calling-convention macro in the public header, or the
# EXPORTS section of a module-definition file (the part before any '=', without a "@N" suffix).
if [ -n "$header" ]; then
  [ -f "$header" ] || die "$header does not exist"
  expected=$(grep -oE 'ZMK_CALL[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(' "$header" |
             sed -E 's/^ZMK_CALL[[:space:]]+//; s/[[:space:]]*\($//' | sort)
  source_desc=$(basename "$header")
else
  [ -f "$def" ] || die "$def does not exist"
  # The linker strips a "@N" stack-size suffix (--kill-at), so the exported name is the part before it.
  expected=$(sed -n '/^EXPORTS/,$p' "$def" | tail -n +2 | sed -E 's/;.*//; s/=.*//; s/[[:space:]]+//g; s/@[0-9]+$//' |
             grep -v '^$' | sort)
  source_desc=$(basename "$def")
fi
expected_count=$(printf '%s\n' "$expected" | grep -c . || true)
[ "$expected_count" -gt 0 ] || die "no export names found in $source_desc"
if [ -n "$count" ] && [ "$expected_count" -ne "$count" ]; then
  die "$source_desc declares $expected_count functions, expected $count"
fi
dups=$(printf '%s\n' "$expected" | uniq -d)
[ -z "$dups" ] || die "$source_desc declares these names twice: $dups"

# Export name table: the block after "[Ordinal/Name Pointer] Table", one "[ i] name" line per name, up to
# the first blank line. Its size must agree with the count objdump reports in the export header.
grep -q '^\[Ordinal/Name Pointer\] Table' <<<"$dump" || die "$name: no export name table in objdump output"
actual=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^[[:space:]]*$/p' <<<"$dump" | tail -n +2 |
         grep -v '^[[:space:]]*$' || true)
bad_lines=$(grep -vE '^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]+[^[:space:]]+$' <<<"$actual" || true)
[ -z "$bad_lines" ] || die "$name: cannot parse export lines: $bad_lines"
actual=$(sed -E 's/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]+//' <<<"$actual" | sort)
actual_count=$(printf '%s\n' "$actual" | grep -c . || true)

reported_hex=$(sed -nE 's/^[[:space:]]*\[Name Pointer\/Ordinal\] Table[[:space:]]+([0-9a-fA-F]+)$/\1/p' <<<"$dump")
[ -n "$reported_hex" ] || die "$name: objdump reports no name pointer count"
reported=$((16#$reported_hex))
[ "$reported" -eq "$actual_count" ] ||
  die "$name: objdump reports $reported names but the table lists $actual_count"

echo "$name: $actual_count exported names, $expected_count expected from $source_desc"
missing=$(comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$actual"))
extra=$(comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$actual"))
[ -z "$missing" ] || fail "$name does not export: $(tr '\n' ' ' <<<"$missing")"
[ -z "$extra" ] || fail "$name exports names not in $source_desc: $(tr '\n' ' ' <<<"$extra")"
decorated=$(grep '@' <<<"$actual" || true)
[ -z "$decorated" ] || fail "$name exports decorated names: $(tr '\n' ' ' <<<"$decorated")"
twice=$(uniq -d <<<"$actual")
[ -z "$twice" ] || fail "$name exports names twice: $(tr '\n' ' ' <<<"$twice")"

# Imports: every "DLL Name:" line of the import tables.
grep -q 'The Import Tables' <<<"$dump" || die "$name: no import tables in objdump output"
imports=$(sed -nE 's/^[[:space:]]*DLL Name:[[:space:]]+([^[:space:]]+)$/\1/p' <<<"$dump")
[ -n "$imports" ] || die "$name: cannot parse the imported DLL names"
lower() { tr '[:upper:]' '[:lower:]'; }
allowed=$(tr ' ,' '\n\n' <<<"$allow" | grep -v '^$' | lower)
echo "$name imports: $(tr '\n' ' ' <<<"$imports")"
while read -r imp; do
  grep -qxF "$(lower <<<"$imp")" <<<"$allowed" || fail "$name imports $imp, which is not on the allow-list"
done <<<"$imports"
for req in $require; do
  grep -qixF "$req" <<<"$imports" || fail "$name does not import $req"
done

if [ "$failures" -gt 0 ]; then
  echo "$name: $failures check(s) failed"
  exit 1
fi
echo "$name: export and import tables as expected"
