#!/usr/bin/env bash
# Makes the Windows installer and zip with cpack, installs the installer silently under Wine, runs
# each installed program's --version, and uninstalls it silently again:
#   installer-check.sh BUILD_FOLDER WINE_RUN VERSION PROGRAM...
# Exit 0 passed, 1 failed, 77 skipped (no makensis or no Wine).
set -uo pipefail
build=$1 wine_run=$2 version=$3
shift 3
programs=("$@")
skip=77
name=Orvalin-$version-win64
# Installs take a few seconds under Wine; anything near this limit hangs.
export ORVALIN_WINE_SECONDS=120 ORVALIN_WINE_PREFIX=installer

command -v makensis >/dev/null || { echo "skipped: makensis is missing (scripts/setup-debian installs nsis)"; exit $skip; }
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G "NSIS;ZIP" -B "$work" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log"
    exit 1
}
ls -l "$work/$name.exe" "$work/$name.zip" || exit 1

listed=$(python3 -m zipfile -l "$work/$name.zip")
expected=(LICENSE.txt)
for program in "${programs[@]}"; do
    expected+=("bin/$program.exe")
done
for entry in "${expected[@]}"; do
    grep -qF "$name/$entry " <<<"$listed" || fail "the zip holds no $name/$entry"
done

# A fresh prefix: nothing from an earlier run can pass for this one's install.
prefix=$("$wine_run" --prefix "$ORVALIN_WINE_PREFIX" 2>&1) || {
    echo "$prefix"
    [[ $prefix == skipped:* ]] && exit $skip
    exit 1
}
WINEPREFIX=$prefix wineserver -k 2>/dev/null
rm -rf "$prefix"
prefix=$("$wine_run" --prefix "$ORVALIN_WINE_PREFIX") || exit 1
installed=$prefix/drive_c/Program\ Files/Orvalin
windows_folder='C:\Program Files\Orvalin'

echo "+ $name.exe /S"
"$wine_run" "$work/$name.exe" /S >"$work/install.log" 2>&1 || fail "the installer failed: $(cat "$work/install.log")"
for program in "${programs[@]}"; do
    [ -f "$installed/bin/$program.exe" ] || fail "no bin/$program.exe installed"
done
[ -f "$installed/LICENSE.txt" ] || fail "no LICENSE.txt installed"
[ -f "$installed/Uninstall.exe" ] || fail "no uninstaller installed"
if [[ " ${programs[*]} " == *" orvalin "* ]]; then
    shortcut=$(find "$prefix/drive_c" -path '*Start Menu/Programs/Orvalin/Orvalin.lnk' | head -1)
    [ -n "$shortcut" ] || fail "no Start menu entry Orvalin\\Orvalin.lnk"
fi

for program in "${programs[@]}"; do
    printf '%s\n' "+ $windows_folder\\bin\\$program.exe --version"
    "$wine_run" "$windows_folder\\bin\\$program.exe" --version >"$work/out" 2>"$work/err"
    status=$?
    # Windows ends lines with CR LF.
    out=$(tr -d '\r' <"$work/out")
    [ $status -eq 0 ] || fail "$program --version: exit status $status, $(cat "$work/err")"
    [ "$out" = "$program $version" ] || fail "$program --version: '$out', expected '$program $version'"
done

echo "+ Uninstall.exe /S"
"$wine_run" "$windows_folder\\Uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
    fail "the uninstaller failed: $(cat "$work/uninstall.log")"
# The uninstaller runs on from a copy of itself in the temporary folder, after the first exits.
for _ in $(seq 1 60); do
    [ -e "$installed" ] || break
    sleep 1
done
[ -e "$installed" ] && fail "the uninstaller left $(find "$installed" | head -5)"
if [ -n "${shortcut:-}" ] && [ -e "$shortcut" ]; then
    fail "the uninstaller left the Start menu entry"
fi

[ $failures -eq 0 ] && echo "passed" || exit 1
