#!/usr/bin/env bash
# Checks that a shipped Windows DLL was stripped and that its debug information lies beside it:
#
#   check_debug_split.sh --objdump OBJDUMP --objcopy OBJCOPY --dll FILE
#
# The DLL has no .debug_* section and no symbol table; its .gnu_debuglink section names <dll>.debug and
# carries that file's CRC-32; the .debug file lies beside the DLL and holds the debugging information.
set -euo pipefail

objdump="" objcopy="" dll=""
while [ $# -gt 0 ]; do
  case "$1" in
    --objdump) objdump=$2; shift 2 ;;
    --objcopy) objcopy=$2; shift 2 ;;
    --dll) dll=$2; shift 2 ;;
    *) echo "check_debug_split: unknown argument $1" >&2; exit 2 ;;
  esac
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
die() { echo "FAIL: $*"; exit 1; }
[ -n "$objdump" ] && [ -n "$objcopy" ] && [ -n "$dll" ] || die "missing --objdump, --objcopy or --dll"
[ -f "$dll" ] || die "$dll does not exist"
name=$(basename "$dll")
debug="$dll.debug"

sections=$("$objdump" -h "$dll") || die "$objdump -h $dll failed"
if grep -qE '^[[:space:]]*[0-9]+[[:space:]]+\.debug_' <<<"$sections"; then
  fail "$name still carries debug sections: $(grep -oE '\.debug_[a-z_]+' <<<"$sections" | tr '\n' ' ')"
fi
symbols=$("$objdump" -t "$dll" 2>&1 || true)
if grep -qE '^\[[[:space:]]*[0-9]+\]' <<<"$symbols"; then
  fail "$name still carries a symbol table"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$objcopy" --dump-section .gnu_debuglink="$work/link" "$dll" "$work/copy.dll" 2>/dev/null || true
if [ ! -s "$work/link" ]; then
  fail "$name has no .gnu_debuglink section"
else
  # The section: the file name, NUL, padding to four bytes, then the CRC-32 of that file (little-endian).
  linked=$(tr '\0' '\n' < "$work/link" | head -n 1)
  [ "$linked" = "$name.debug" ] || fail "$name links to \"$linked\", expected \"$name.debug\""
  if [ -f "$debug" ]; then
    # gzip's trailer holds the CRC-32 of its input, little-endian, like the debug link.
    want=$(tail -c 4 "$work/link" | od -An -tx1 | tr -d ' \n')
    have=$(gzip -c "$debug" | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n')
    [ "$want" = "$have" ] || fail "$name's debug link checksum $want does not match $name.debug ($have)"
  fi
fi

if [ ! -f "$debug" ]; then
  fail "$name.debug does not lie beside $name"
else
  "$objdump" -h "$debug" | grep -qE '[[:space:]]\.debug_info[[:space:]]' ||
    fail "$name.debug holds no debugging information"
fi

if [ "$failures" -eq 0 ]; then
  echo "$name: stripped ($(stat -c %s "$dll") bytes), debug information in $name.debug ($(stat -c %s "$debug") bytes)"
fi
[ "$failures" -eq 0 ]
