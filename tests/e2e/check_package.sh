#!/usr/bin/env bash
# Runs scripts/package on the built Windows binaries and checks what it made:
#
#   check_package.sh --root SOURCE_DIR --bin BUILT_BINARIES --out SCRATCH_DIR
#
# The installable archive holds exactly the two DLLs (the built, stripped ones), the language texts, the
# sample settings (CR LF line ends), the header, README.txt and an empty LOG folder, and no debug file;
# the symbols archive holds exactly the two .debug files.
set -euo pipefail

root="" bin="" out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "check_package: unknown argument $1" >&2; exit 2 ;;
  esac
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$out"
"$root/scripts/package" --bin "$bin" --out "$out" || { echo "FAIL: scripts/package failed"; exit 1; }
version=$(sed -nE 's/^project\(ZMK_VAV1 VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
name="ZMK_VAV1-$version"

listing() { zip -sf "$1" | sed -n 's/^  //p' | sort; }
languages=$(cd "$bin" && ls lang_*.txt | sed "s|^|$name/BIN/|")
expected=$(sort <<LIST
$name/
$name/BIN/
$name/BIN/ZMK_VAV1.dll
$name/BIN/languages.dll
$languages
$name/INI/
$name/INI/machine.ini
$name/INI/vav1_drv.ini
$name/LOG/
$name/README.txt
$name/include/
$name/include/zmk_vav1.h
LIST
)
[ -f "$out/$name.zip" ] || fail "$name.zip was not made"
actual=$(listing "$out/$name.zip")
[ "$actual" = "$expected" ] || fail "$name.zip holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"

symbols_expected=$(printf '%s\n' "$name-symbols/" "$name-symbols/ZMK_VAV1.dll.debug" \
                     "$name-symbols/languages.dll.debug" | sort)
[ -f "$out/$name-symbols.zip" ] || fail "$name-symbols.zip was not made"
symbols=$(listing "$out/$name-symbols.zip")
[ "$symbols" = "$symbols_expected" ] || fail "$name-symbols.zip holds:"$'\n'"$symbols"

# The folder beside the archive holds the same files: the built DLLs and debug files unchanged.
for f in ZMK_VAV1.dll languages.dll; do
  cmp -s "$bin/$f" "$out/$name/BIN/$f" || fail "BIN/$f differs from the built $f"
  cmp -s "$bin/$f.debug" "$out/$name-symbols/$f.debug" || fail "$f.debug differs from the built one"
done
cmp -s "$root/include/zmk_vav1.h" "$out/$name/include/zmk_vav1.h" || fail "include/zmk_vav1.h differs"
for f in INI/vav1_drv.ini INI/machine.ini README.txt; do
  lines=$(wc -l < "$out/$name/$f")
  crlf=$(grep -c $'\r$' "$out/$name/$f" || true)
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$f: $crlf of $lines lines end with CR LF"
done
grep -q $'^MachineSetupFile=C:\\\\CMM\\\\INI\\\\machine.ini\r$' "$out/$name/INI/vav1_drv.ini" ||
  fail "INI/vav1_drv.ini does not name the sample machine setup file"

[ "$failures" -eq 0 ] && echo "package: $name.zip and $name-symbols.zip as expected"
[ "$failures" -eq 0 ]
